// The client end of a task session: connects to a task server over any
// transport, sends requests as operations, and receives their results, errors,
// progress and notifications, and the server's session notifications.
//
//   auto client = QNDClientSession::make({{"OVKTaskClientSessionIdentifierUserInfoKey", id}});
//   client->setDelegate(weak_from_this());
//   client->setResultClasses(CodingClasses().add<OVKFetchCoursesResultObject>());
//   client->connect(QNDKIPTransport::connectToService("com.quorvin.pupild"));
//   auto op = client->enqueuedOperationForRequest(std::make_shared<OVKFetchCoursesRequest>());
//   op->addTarget(weak_from_this(), [](QNDOperation& op) { show(op.resultObject(), op.error()); },
//                 QNDOperationEventFinished);
//
// After clientSessionDidInterrupt the operations that were waiting have ended
// with Quendle error 503; connect() with a new transport resumes the same
// session when the server still knows it (else clientSessionDidInvalidate,
// error 4). Requests made while connecting wait for the handshake. Main thread only.
#pragma once

#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UUID.h"
#include "Quendle/QNDMessage.h"
#include "Quendle/QNDOperation.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDTransport.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QNDClientSession;
class QNDClientRequestOperation;

class QNDClientSessionDelegate {
public:
    virtual ~QNDClientSessionDelegate() = default;
    virtual void clientSessionDidConnect(QNDClientSession&) {}
    virtual void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& /*name*/,
                                                     const vorn::Dictionary& /*userInfo*/) {}
    // The transport went away; connect() again to resume.
    virtual void clientSessionDidInterrupt(QNDClientSession&, const vorn::Error&) {}
    // The session is over (the server ended it, or invalidate() was called).
    virtual void clientSessionDidInvalidate(QNDClientSession&, const vorn::Error&) {}
};

class QNDClientSession : public std::enable_shared_from_this<QNDClientSession>, public QNDTransportDelegate {
public:
    enum class State { Idle, Connecting, Connected, Interrupted, Invalidated };

    static std::shared_ptr<QNDClientSession> make(vorn::Dictionary clientUserInfo = {});
    ~QNDClientSession() override;

    void setDelegate(std::weak_ptr<QNDClientSessionDelegate> delegate) { delegate_ = std::move(delegate); }
    // The classes a result may be decoded as; any other result fails with Quendle error 6.
    void setResultClasses(vorn::CodingClasses classes) { resultClasses_ = std::move(classes); }

    void connect(const std::shared_ptr<QNDTransport>& transport);
    // Ends the session for good; the server sees an interruption with error 503.
    void invalidate(std::optional<vorn::Error> reason = std::nullopt);

    State state() const { return state_; }
    bool isConnected() const { return state_ == State::Connected; }
    const std::optional<vorn::UUID>& sessionUUID() const { return sessionUUID_; }
    const vorn::Dictionary& clientUserInfo() const { return clientUserInfo_; }
    const vorn::Dictionary& serverUserInfo() const { return serverUserInfo_; }
    const std::shared_ptr<QNDTransport>& transport() const { return transport_; }

    // An operation that carries the request to the server when it runs.
    std::shared_ptr<QNDClientRequestOperation> operationForRequest(std::shared_ptr<vorn::Coding> request);
    void enqueueOperation(const std::shared_ptr<QNDOperation>& operation);
    std::shared_ptr<QNDClientRequestOperation> enqueuedOperationForRequest(std::shared_ptr<vorn::Coding> request);

    void transportDidOpen(QNDTransport&) override {}
    void transportDidReceiveMessage(QNDTransport& transport, QNDMessageBuffer message) override;
    void transportDidClose(QNDTransport& transport, const vorn::Error& error) override;

    explicit QNDClientSession(vorn::Dictionary clientUserInfo);  // use make()

private:
    friend class QNDClientRequestOperation;
    void submit(const std::shared_ptr<QNDClientRequestOperation>& operation);
    void cancelRequest(QNDClientRequestOperation& operation);
    void sendNotification(std::int64_t identifier, const std::string& name, const vorn::Dictionary& userInfo);
    void send(const QNDMessage& message);
    void handle(QNDMessage& message, QNDMessageBuffer& bytes);  // a result's message moves into its operation
    void interrupt(const vorn::Error& error);
    void endSession(const vorn::Error& error);
    void failAll(const vorn::Error& error, bool rememberForCancel);
    std::shared_ptr<QNDClientRequestOperation> take(std::int64_t identifier);

    std::weak_ptr<QNDClientSessionDelegate> delegate_;
    vorn::CodingClasses resultClasses_;
    vorn::Dictionary clientUserInfo_;
    vorn::Dictionary serverUserInfo_;
    std::shared_ptr<QNDTransport> transport_;
    State state_ = State::Idle;
    std::optional<vorn::UUID> sessionUUID_;
    std::string token_;
    std::int64_t nextIdentifier_ = 1;
    std::map<std::int64_t, std::shared_ptr<QNDClientRequestOperation>> inFlight_;
    std::vector<std::shared_ptr<QNDClientRequestOperation>> waiting_;  // made while connecting
    std::set<std::int64_t> abandoned_;  // failed on interruption: cancelled on the server at reconnection
    QNDOperationQueue queue_{"com.quorvin.quendle.client"};
};

const char* toString(QNDClientSession::State state);
