#include "Quendle/QNDTaskSession.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDTaskServer.h"

#include <random>

namespace {

const vorn::Logger& sessionLog() {
    static const vorn::Logger log("com.quorvin.quendle", "Session");
    return log;
}

// Messages kept for a disconnected client; beyond this the oldest go.
constexpr std::size_t kMaximumOutboxMessages = 1024;
constexpr std::size_t kMaximumOutboxBytes = 8u << 20;

std::string makeToken() {
    std::random_device random;
    std::string token;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) token.push_back(hex[random() % 16]);
    return token;
}

}  // namespace

const char* toString(QNDTaskSession::State state) {
    switch (state) {
    case QNDTaskSession::State::Connecting: return "connecting";
    case QNDTaskSession::State::Connected: return "connected";
    case QNDTaskSession::State::Interrupted: return "interrupted";
    case QNDTaskSession::State::Disconnected: return "disconnected";
    case QNDTaskSession::State::Invalidated: return "invalidated";
    }
    return "unknown";
}

// Carries one request's operation events back to the client.
class QNDTaskSession::Relay : public QNDTaskOperationNotificationDelegate {
public:
    Relay(std::weak_ptr<QNDTaskSession> session, std::int64_t identifier)
        : session(std::move(session)), identifier(identifier) {}
    void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name,
                                          const vorn::Dictionary& userInfo) override {
        auto s = session.lock();
        if (!s) return;
        QNDMessage m = QNDMessage::withType(QNDMessage::Type::OperationNotification, identifier);
        m.name = name;
        m.userInfo = userInfo;
        s->send(m);
    }
    std::weak_ptr<QNDTaskSession> session;
    std::int64_t identifier;
};

QNDTaskSession::QNDTaskSession(std::weak_ptr<QNDTaskServer> server, std::shared_ptr<QNDTransport> transport,
                               vorn::Dictionary clientUserInfo)
    : server_(std::move(server)),
      sessionUUID_(vorn::UUID::random()),
      token_(makeToken()),
      transport_(std::move(transport)),
      clientUserInfo_(std::move(clientUserInfo)) {}

QNDTaskSession::~QNDTaskSession() {
    if (currentTransport_) currentTransport_->setDelegate({});
}

std::string QNDTaskSession::description() const {
    return "<QNDTaskSession " + sessionUUID_.uuidString() + " " + toString(state_) + " " +
           (transport_ ? transport_->description() : std::string("-")) + ">";
}

bool QNDTaskSession::attach(const std::shared_ptr<QNDTransport>& transport) {
    if (state_ == State::Invalidated) return false;
    currentTransport_ = transport;
    transport->setDelegate(weak_from_this());
    auto server = server_.lock();
    QNDMessage welcome = QNDMessage::welcome(sessionUUID_.uuidString(), token_,
                                             server && server->userInfo() ? *server->userInfo() : vorn::Dictionary{});
    transport->sendMessage(welcome.encode());
    state_ = State::Connected;
    return true;
}

void QNDTaskSession::send(QNDMessage message) {
    if (state_ == State::Invalidated) return;
    const std::int64_t identifier = message.identifier;
    const QNDMessage::Type type = message.type;
    // A result's archive (a screen frame) goes out from its own buffer.
    QNDMessagePieces pieces = std::move(message).encodeInPieces();
    if (state_ == State::Connected && currentTransport_) {
        const std::size_t size = pieces.size();
        if (currentTransport_->sendMessagePieces(std::move(pieces))) return;
        if (size > currentTransport_->maximumMessageSize() && identifier > 0 && type == QNDMessage::Type::Result) {
            QNDMessage failure = QNDMessage::withType(QNDMessage::Type::Failure, identifier);
            failure.error = QNDErrorWithCodeAndUserInfo(QNDErrorCodeMessageInvalid,
                                                        {{vorn::kLocalizedDescriptionKey, "result too large"}});
            currentTransport_->sendMessage(failure.encode());
        }
        return;
    }
    vorn::Data bytes = std::move(pieces).joined();
    outboxBytes_ += bytes.size();
    outbox_.push_back(std::move(bytes));
    while (outbox_.size() > kMaximumOutboxMessages || outboxBytes_ > kMaximumOutboxBytes) {
        outboxBytes_ -= outbox_.front().size();
        outbox_.erase(outbox_.begin());
        sessionLog().error("%{public}s: dropped a message kept for the disconnected client", description().c_str());
    }
}

void QNDTaskSession::flushOutbox() {
    auto pending = std::move(outbox_);
    outbox_.clear();
    outboxBytes_ = 0;
    for (auto& bytes : pending)
        if (currentTransport_) currentTransport_->sendMessage(std::move(bytes));
}

void QNDTaskSession::enqueueOperation(const std::shared_ptr<QNDOperation>& operation) {
    if (!operation) return;
    auto server = server_.lock();
    auto delegate = server ? server->delegate() : nullptr;
    if (delegate) delegate->enqueueOperation(*server, *this, operation);
}

void QNDTaskSession::postNotification(const std::string& name, const vorn::Dictionary& userInfo) {
    QNDMessage m = QNDMessage::withType(QNDMessage::Type::SessionNotification);
    m.name = name;
    m.userInfo = userInfo;
    send(m);
}

void QNDTaskSession::dropTransport() {
    if (!currentTransport_) return;
    currentTransport_->setDelegate({});
    currentTransport_->invalidate();
    currentTransport_.reset();
}

void QNDTaskSession::disconnect() {
    if (state_ == State::Invalidated || state_ == State::Disconnected) return;
    dropTransport();
    state_ = State::Disconnected;
    auto server = server_.lock();
    if (auto delegate = server ? server->delegate() : nullptr) delegate->clientSessionDidDisconnect(*server, *this);
}

void QNDTaskSession::invalidateWithError(std::optional<vorn::Error> error) {
    if (state_ == State::Invalidated) return;
    auto keep = shared_from_this();
    // A session that had a connection reports losing it before it ends, so
    // delegates that track connected sessions never keep a stale entry.
    const bool reportDisconnect = state_ == State::Connected || state_ == State::Interrupted;
    if (currentTransport_) {
        QNDMessage m = QNDMessage::withType(QNDMessage::Type::Invalidate);
        m.error = error;
        currentTransport_->sendMessage(m.encode());
    }
    dropTransport();
    state_ = State::Invalidated;
    outbox_.clear();
    outboxBytes_ = 0;
    auto requests = std::move(requests_);
    requests_.clear();
    relays_.clear();
    for (auto& [id, op] : requests) op->cancel();
    auto server = server_.lock();
    if (reportDisconnect && server)
        if (auto delegate = server->delegate()) delegate->clientSessionDidDisconnect(*server, *this);
    if (server) server->sessionDidInvalidate(*this);
}

void QNDTaskSession::lostTransport(const vorn::Error& error) {
    dropTransport();
    state_ = State::Interrupted;
    auto server = server_.lock();
    if (auto delegate = server ? server->delegate() : nullptr) delegate->clientSessionDidInterrupt(*server, *this, error);
}

void QNDTaskSession::transportDidClose(QNDTransport& transport, const vorn::Error& error) {
    if (&transport != currentTransport_.get() || state_ != State::Connected) return;
    vorn::Error lost = QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost);
    if (!error.is(QNDErrorDomain, QNDErrorCodeConnectionLost)) lost.userInfo.set(vorn::kUnderlyingErrorKey, error.toDictionary());
    lostTransport(lost);
}

void QNDTaskSession::transportDidReceiveMessage(QNDTransport& transport, QNDMessageBuffer bytes) {
    if (&transport != currentTransport_.get() || state_ != State::Connected) return;
    auto keep = shared_from_this();
    auto message = QNDMessage::decodeInPlace(bytes);  // a request is unarchived where it lies
    if (!message) {
        sessionLog().error("%{public}s: closing on a malformed message: %{public}@", description().c_str(),
                           message.error());
        lostTransport(message.error());
        return;
    }
    switch (message->type) {
    case QNDMessage::Type::Request: handleRequest(*message); break;
    case QNDMessage::Type::Cancel: {
        auto it = requests_.find(message->identifier);
        if (it != requests_.end()) it->second->cancel();
        break;
    }
    case QNDMessage::Type::OperationNotification: {
        auto it = requests_.find(message->identifier);
        if (it != requests_.end()) it->second->processNotification(message->name, message->userInfo);
        break;
    }
    case QNDMessage::Type::Invalidate: {
        // The client ended the session; it will not come back.
        vorn::Error ended = QNDErrorWithCodeAndUserInfo(QNDErrorCodeInterrupted);
        if (message->error) ended.userInfo.set(vorn::kUnderlyingErrorKey, message->error->toDictionary());
        lostTransport(ended);
        break;
    }
    case QNDMessage::Type::Hello:
    case QNDMessage::Type::Welcome:
    case QNDMessage::Type::ServerUserInfo:
    case QNDMessage::Type::Result:
    case QNDMessage::Type::Failure:
    case QNDMessage::Type::Progress:
    case QNDMessage::Type::SessionNotification:
        sessionLog().error("%{public}s: ignoring a %{public}s message from the client", description().c_str(),
                           toString(message->type));
        break;
    }
}

void QNDTaskSession::refuse(std::int64_t identifier, vorn::Error error) {
    QNDMessage failure = QNDMessage::withType(QNDMessage::Type::Failure, identifier);
    failure.error = std::move(error);
    send(failure);
}

void QNDTaskSession::handleRequest(const QNDMessage& message) {
    const std::int64_t id = message.identifier;
    auto server = server_.lock();
    auto delegate = server ? server->delegate() : nullptr;
    if (!server || !delegate) return refuse(id, QNDErrorWithCodeAndUserInfo(QNDErrorCodeNoOperation));
    if (requests_.count(id)) return refuse(id, QNDInvalidParameterError("request"));

    vorn::KeyedUnarchiver coder(*message.payloadInPlace, server->requestClasses());
    auto request = coder.decodeRootObject();
    if (!request) {
        if (coder.refusedClassName())
            return refuse(id, QNDErrorWithCodeAndUserInfo(QNDErrorCodeNoOperation,
                                                          {{kQNDErrorRequestNameKey, *coder.refusedClassName()}}));
        vorn::Error bad = QNDInvalidParameterError("request");
        if (coder.error()) bad.userInfo.set(vorn::kUnderlyingErrorKey, coder.error()->toDictionary());
        return refuse(id, bad);
    }

    std::optional<vorn::Error> error;
    auto operation = delegate->operationForRequest(*server, *this, request, error);
    if (!operation) {
        if (!error)
            error = QNDErrorWithCodeAndUserInfo(QNDErrorCodeNoOperation, {{kQNDErrorRequestNameKey, request->className()}});
        return refuse(id, *error);
    }

    auto relay = std::make_shared<Relay>(weak_from_this(), id);
    relays_[id] = relay;
    requests_[id] = operation;
    operation->setNotificationDelegate(relay);
    operation->addTarget(
        relay,
        [weak = weak_from_this(), id](QNDOperation& op) {
            auto self = weak.lock();
            if (!self || op.isEnded()) return;
            QNDMessage m = QNDMessage::withType(QNDMessage::Type::Progress, id);
            m.totalUnitCount = op.totalUnitCount();
            m.completedUnitCount = op.completedUnitCount();
            self->send(m);
        },
        QNDOperationEventProgress);
    operation->addTarget(
        relay,
        [weak = weak_from_this(), id](QNDOperation& op) {
            auto self = weak.lock();
            if (!self) return;
            self->requests_.erase(id);
            self->relays_.erase(id);  // the callback's owner stays alive until it returns
            if (auto error = op.error()) return self->refuse(id, *error);
            QNDMessage m = QNDMessage::withType(QNDMessage::Type::Result, id);
            if (auto result = op.resultObject()) {
                auto archive = vorn::KeyedArchiver::archivedData(*result);
                if (!archive) return self->refuse(id, archive.error());
                m.payload = std::move(*archive);
            }
            self->send(std::move(m));
        },
        QNDOperationEventFinished);
    delegate->enqueueOperation(*server, *this, operation);
}
