#include "Quendle/QNDTaskServer.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDMessage.h"
#include "Quendle/QNDTaskSession.h"

#include <algorithm>

namespace {
const vorn::Logger& serverLog() {
    static const vorn::Logger log("com.quorvin.quendle", "Server");
    return log;
}
}  // namespace

// A transport that has not said hello yet: it belongs to no session, and
// nothing it sends besides the hello is read.
class QNDTaskServer::PendingTransport : public QNDTransportDelegate,
                                        public std::enable_shared_from_this<QNDTaskServer::PendingTransport> {
public:
    PendingTransport(std::weak_ptr<QNDTaskServer> server, std::shared_ptr<QNDTransport> transport)
        : server(std::move(server)), transport(std::move(transport)) {}

    void transportDidOpen(QNDTransport&) override {}
    void transportDidReceiveMessage(QNDTransport&, QNDMessageBuffer bytes) override {
        auto s = server.lock();
        if (!s) return;
        auto message = QNDMessage::decode(bytes);
        if (!message || message->type != QNDMessage::Type::Hello) {
            serverLog().error("Dropping %{public}s: its first message is not a valid hello",
                              transport->description().c_str());
            s->pendingDidFail(shared_from_this());
            return;
        }
        s->pendingDidReceiveHello(shared_from_this(), message->sessionUUID, message->token,
                                  std::move(message->userInfo));
    }
    void transportDidClose(QNDTransport&, const vorn::Error&) override {
        if (auto s = server.lock()) s->pendingDidFail(shared_from_this());
    }

    std::weak_ptr<QNDTaskServer> server;
    std::shared_ptr<QNDTransport> transport;
    vorn::TimerHandle timeout;
};

std::shared_ptr<QNDTaskServer> QNDTaskServer::make() { return std::shared_ptr<QNDTaskServer>(new QNDTaskServer()); }

QNDTaskServer::~QNDTaskServer() {
    for (auto& p : pending_) {
        p->timeout.cancel();
        p->transport->setDelegate({});
        p->transport->invalidate();
    }
}

void QNDTaskServer::connectWithClientTransport(const std::shared_ptr<QNDTransport>& transport) {
    if (!transport) return;
    if (invalidated_) {
        transport->invalidate();
        return;
    }
    auto pending = std::make_shared<PendingTransport>(weak_from_this(), transport);
    pending_.push_back(pending);
    transport->setDelegate(pending);
    pending->timeout = vorn::RunLoop::main().after(handshakeTimeout_, [weak = weak_from_this(), w = std::weak_ptr(pending)] {
        auto self = weak.lock();
        auto p = w.lock();
        if (!self || !p) return;
        serverLog().error("Dropping %{public}s: no hello in time", p->transport->description().c_str());
        self->pendingDidFail(p);
    });
    transport->open();
}

void QNDTaskServer::pendingDidFail(const std::shared_ptr<PendingTransport>& pending) {
    pending->timeout.cancel();
    pending->transport->setDelegate({});
    pending->transport->invalidate();
    std::erase(pending_, pending);
}

void QNDTaskServer::pendingDidReceiveHello(const std::shared_ptr<PendingTransport>& pending,
                                           const std::string& sessionUUID, const std::string& token,
                                           vorn::Dictionary userInfo) {
    pending->timeout.cancel();
    std::erase(pending_, pending);
    auto transport = pending->transport;
    transport->setDelegate({});
    auto delegate = delegate_.lock();

    if (!sessionUUID.empty()) {
        auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) {
            return s->sessionUUID_.uuidString() == sessionUUID && s->token_ == token;
        });
        if (it == sessions_.end()) {
            // Unknown or already invalidated: the client learns its session is gone.
            QNDMessage gone = QNDMessage::withType(QNDMessage::Type::Invalidate);
            gone.error = QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated);
            transport->sendMessage(gone.encode());
            transport->invalidate();
            return;
        }
        auto session = *it;
        if (session->isConnected()) session->lostTransport(QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost));
        if (session->state_ == QNDTaskSession::State::Invalidated) {
            transport->invalidate();
            return;
        }
        if (delegate && !delegate->shouldConnectWithTransport(*this, *session, transport)) {
            transport->invalidate();
            return;
        }
        if (session->attach(transport) && delegate) delegate->clientSessionDidConnect(*this, *session);
        session->flushOutbox();
        return;
    }

    auto session = std::make_shared<QNDTaskSession>(weak_from_this(), transport, std::move(userInfo));
    if (delegate && !delegate->shouldConnectWithTransport(*this, *session, transport)) {
        transport->invalidate();
        session->state_ = QNDTaskSession::State::Invalidated;
        delegate->clientSessionDidInvalidate(*this, *session);  // balances whatever shouldConnect began
        return;
    }
    sessions_.push_back(session);
    if (session->attach(transport) && delegate) delegate->clientSessionDidConnect(*this, *session);
}

std::vector<std::shared_ptr<QNDTaskSession>> QNDTaskServer::connectedClientSessions() const {
    std::vector<std::shared_ptr<QNDTaskSession>> out;
    for (const auto& s : sessions_)
        if (s->isConnected()) out.push_back(s);
    return out;
}

std::vector<std::shared_ptr<QNDTaskSession>> QNDTaskServer::clientSessions() const { return sessions_; }

void QNDTaskServer::postNotification(const std::string& name, const vorn::Dictionary& userInfo) {
    for (const auto& s : std::vector(sessions_)) s->postNotification(name, userInfo);
}

void QNDTaskServer::setUserInfo(std::optional<vorn::Dictionary> userInfo) {
    userInfo_ = std::move(userInfo);
    for (const auto& s : std::vector(sessions_)) {
        QNDMessage m = QNDMessage::withType(QNDMessage::Type::ServerUserInfo);
        m.userInfo = userInfo_.value_or(vorn::Dictionary{});
        s->send(m);
    }
}

void QNDTaskServer::invalidate() {
    if (invalidated_) return;
    invalidated_ = true;
    for (auto& p : std::vector(pending_)) pendingDidFail(p);
    for (auto& s : std::vector(sessions_)) s->invalidateWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
}

void QNDTaskServer::sessionDidInvalidate(QNDTaskSession& session) {
    auto keep = session.shared_from_this();
    std::erase_if(sessions_, [&](const auto& s) { return s.get() == &session; });
    if (auto d = delegate_.lock()) d->clientSessionDidInvalidate(*this, session);
}
