#include "Quendle/QNDClientSession.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDError.h"

namespace {
const vorn::Logger& clientLog() {
    static const vorn::Logger log("com.quorvin.quendle", "Client");
    return log;
}

vorn::Error withUnderlying(std::int64_t code, const vorn::Error& underlying) {
    vorn::Error e = QNDErrorWithCodeAndUserInfo(code);
    e.userInfo.set(vorn::kUnderlyingErrorKey, underlying.toDictionary());
    return e;
}
}  // namespace

const char* toString(QNDClientSession::State state) {
    switch (state) {
    case QNDClientSession::State::Idle: return "idle";
    case QNDClientSession::State::Connecting: return "connecting";
    case QNDClientSession::State::Connected: return "connected";
    case QNDClientSession::State::Interrupted: return "interrupted";
    case QNDClientSession::State::Invalidated: return "invalidated";
    }
    return "unknown";
}

std::shared_ptr<QNDClientSession> QNDClientSession::make(vorn::Dictionary clientUserInfo) {
    return std::make_shared<QNDClientSession>(std::move(clientUserInfo));
}

QNDClientSession::QNDClientSession(vorn::Dictionary clientUserInfo) : clientUserInfo_(std::move(clientUserInfo)) {}

QNDClientSession::~QNDClientSession() {
    if (transport_) {
        transport_->setDelegate({});
        transport_->invalidate();
    }
}

void QNDClientSession::connect(const std::shared_ptr<QNDTransport>& transport) {
    if (!transport) return;
    if (state_ == State::Invalidated) {
        transport->invalidate();
        return;
    }
    if (transport_) {
        transport_->setDelegate({});
        transport_->invalidate();
    }
    transport_ = transport;
    state_ = State::Connecting;
    transport->setDelegate(weak_from_this());
    transport->open();
    transport->sendMessage(
        QNDMessage::hello(sessionUUID_ ? sessionUUID_->uuidString() : std::string(), token_, clientUserInfo_).encode());
}

void QNDClientSession::invalidate(std::optional<vorn::Error> reason) {
    if (state_ == State::Invalidated) return;
    if (transport_) {
        QNDMessage bye = QNDMessage::withType(QNDMessage::Type::Invalidate);
        bye.error = reason;
        transport_->sendMessage(bye.encode());
    }
    endSession(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
}

std::shared_ptr<QNDClientRequestOperation> QNDClientSession::operationForRequest(std::shared_ptr<vorn::Coding> request) {
    return std::make_shared<QNDClientRequestOperation>(std::move(request), weak_from_this());
}

void QNDClientSession::enqueueOperation(const std::shared_ptr<QNDOperation>& operation) { queue_.addOperation(operation); }

std::shared_ptr<QNDClientRequestOperation> QNDClientSession::enqueuedOperationForRequest(
    std::shared_ptr<vorn::Coding> request) {
    auto operation = operationForRequest(std::move(request));
    enqueueOperation(operation);
    return operation;
}

void QNDClientSession::send(const QNDMessage& message) {
    if (transport_) transport_->sendMessage(message.encode());
}

void QNDClientSession::submit(const std::shared_ptr<QNDClientRequestOperation>& operation) {
    switch (state_) {
    case State::Invalidated:
        operation->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
        return;
    case State::Interrupted:
        operation->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeInterrupted));
        return;
    case State::Idle:
    case State::Connecting:
        waiting_.push_back(operation);
        return;
    case State::Connected: break;
    }
    std::optional<vorn::Error> invalid;
    if (!QNDTaskOperation::validateRequest(operation->request(), invalid)) return operation->endOperationWithError(*invalid);
    auto archive = vorn::KeyedArchiver::archivedData(*operation->request());
    if (!archive) return operation->endOperationWithError(archive.error());
    const std::int64_t id = nextIdentifier_++;
    operation->identifier_ = id;
    if (!transport_->sendMessagePieces(QNDMessage::request(id, std::move(*archive)).encodeInPieces())) {
        return operation->endOperationWithError(QNDErrorWithCodeAndUserInfo(
            QNDErrorCodeMessageInvalid, {{vorn::kLocalizedDescriptionKey, "request too large"}}));
    }
    inFlight_[id] = operation;
    for (auto& [name, userInfo] : std::exchange(operation->unsentNotifications_, {})) sendNotification(id, name, userInfo);
}

void QNDClientSession::cancelRequest(QNDClientRequestOperation& operation) {
    if (inFlight_.count(operation.identifier_)) {
        send(QNDMessage::withType(QNDMessage::Type::Cancel, operation.identifier_));
        return;
    }
    std::erase_if(waiting_, [&](const auto& op) { return op.get() == &operation; });
    if (operation.isExecuting()) operation.endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}

void QNDClientSession::sendNotification(std::int64_t identifier, const std::string& name,
                                        const vorn::Dictionary& userInfo) {
    if (!inFlight_.count(identifier)) return;
    QNDMessage m = QNDMessage::withType(QNDMessage::Type::OperationNotification, identifier);
    m.name = name;
    m.userInfo = userInfo;
    send(m);
}

std::shared_ptr<QNDClientRequestOperation> QNDClientSession::take(std::int64_t identifier) {
    auto it = inFlight_.find(identifier);
    if (it == inFlight_.end()) return nullptr;
    auto op = it->second;
    inFlight_.erase(it);
    return op;
}

void QNDClientSession::transportDidReceiveMessage(QNDTransport& transport, QNDMessageBuffer bytes) {
    if (&transport != transport_.get()) return;
    auto keep = shared_from_this();
    auto message = QNDMessage::decodeInPlace(bytes);
    if (!message) {
        clientLog().error("Closing the session's transport on a malformed message: %{public}@", message.error());
        interrupt(message.error());
        return;
    }
    handle(*message, bytes);
}

void QNDClientSession::handle(QNDMessage& message, QNDMessageBuffer& bytes) {
    switch (message.type) {
    case QNDMessage::Type::Welcome: {
        if (state_ != State::Connecting) return;
        sessionUUID_ = vorn::UUID::fromString(message.sessionUUID);
        token_ = message.token;
        serverUserInfo_ = message.userInfo;
        state_ = State::Connected;
        for (auto id : abandoned_) send(QNDMessage::withType(QNDMessage::Type::Cancel, id));
        abandoned_.clear();
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& op : waiting) submit(op);
        if (auto d = delegate_.lock()) d->clientSessionDidConnect(*this);
        return;
    }
    case QNDMessage::Type::ServerUserInfo: serverUserInfo_ = message.userInfo; return;
    case QNDMessage::Type::Result: {
        auto op = take(message.identifier);
        if (!op) return;
        if (!message.payloadInPlace) return op->endOperationWithResultObject(nullptr);
        // A screen frame is megabytes: the message is kept whole, and the
        // result is read from the archive where it lies in it.
        op->resultPayload_ = *message.payloadInPlace;
        op->resultMessage_ = std::move(bytes);  // the bytes stay where they are
        vorn::KeyedUnarchiver coder(*op->resultPayload_, resultClasses_);
        auto result = coder.decodeRootObject();
        if (!result) {
            vorn::Error e = QNDErrorWithCodeAndUserInfo(QNDErrorCodeMessageInvalid);
            if (coder.refusedClassName()) e.userInfo.set(vorn::kCoderClassNameErrorKey, *coder.refusedClassName());
            if (coder.error()) e.userInfo.set(vorn::kUnderlyingErrorKey, coder.error()->toDictionary());
            return op->endOperationWithError(e);
        }
        return op->endOperationWithResultObject(result);
    }
    case QNDMessage::Type::Failure:
        if (auto op = take(message.identifier)) op->endOperationWithError(*message.error);
        return;
    case QNDMessage::Type::Progress: {
        auto it = inFlight_.find(message.identifier);
        if (it == inFlight_.end()) return;
        it->second->setTotalUnitCount(message.totalUnitCount);
        it->second->setCompletedUnitCount(message.completedUnitCount);
        return;
    }
    case QNDMessage::Type::OperationNotification: {
        auto it = inFlight_.find(message.identifier);
        if (it != inFlight_.end()) it->second->postNotification(message.name, message.userInfo);
        return;
    }
    case QNDMessage::Type::SessionNotification:
        if (auto d = delegate_.lock()) d->clientSessionDidReceiveNotification(*this, message.name, message.userInfo);
        return;
    case QNDMessage::Type::Invalidate:
        endSession(message.error.value_or(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated)));
        return;
    case QNDMessage::Type::Hello:
    case QNDMessage::Type::Request:
    case QNDMessage::Type::Cancel:
        clientLog().error("Ignoring a %{public}s message from the server", toString(message.type));
        return;
    }
}

void QNDClientSession::transportDidClose(QNDTransport& transport, const vorn::Error& error) {
    if (&transport != transport_.get()) return;
    interrupt(error.is(QNDErrorDomain, QNDErrorCodeConnectionLost) ? error
                                                                    : withUnderlying(QNDErrorCodeConnectionLost, error));
}

void QNDClientSession::interrupt(const vorn::Error& error) {
    if (state_ == State::Invalidated || state_ == State::Interrupted) return;
    auto keep = shared_from_this();
    if (transport_) {
        transport_->setDelegate({});
        transport_->invalidate();
    }
    state_ = State::Interrupted;
    failAll(withUnderlying(QNDErrorCodeInterrupted, error), true);
    if (auto d = delegate_.lock()) d->clientSessionDidInterrupt(*this, error);
}

void QNDClientSession::endSession(const vorn::Error& error) {
    if (state_ == State::Invalidated) return;
    auto keep = shared_from_this();
    if (transport_) {
        transport_->setDelegate({});
        transport_->invalidate();
    }
    state_ = State::Invalidated;
    failAll(error, false);
    if (auto d = delegate_.lock()) d->clientSessionDidInvalidate(*this, error);
}

void QNDClientSession::failAll(const vorn::Error& error, bool rememberForCancel) {
    auto inFlight = std::move(inFlight_);
    inFlight_.clear();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [id, op] : inFlight) {
        if (rememberForCancel) abandoned_.insert(id);
        op->endOperationWithError(error);
    }
    for (auto& op : waiting) op->endOperationWithError(error);
}
