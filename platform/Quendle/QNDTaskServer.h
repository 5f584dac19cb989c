// The server end of task sessions. Each transport handed to
// connectWithClientTransport becomes a client session (or reconnects one that
// was interrupted); each request that arrives on a session is decoded (only as
// a class given to setRequestClasses), turned into an operation by the
// delegate and handed back to the delegate to run. The operation's progress,
// notifications and end travel back to the client.
//
//   auto server = QNDTaskServer::make();
//   server->setDelegate(weak_from_this());
//   server->setRequestClasses(CodingClasses().add<RKMOpenURLRequest>());
//   server->connectWithClientTransport(std::make_shared<QNDKIPTransport>(std::move(connection)));
//   server->postNotification("com.quorvin.pupild.configuration.didchange");
//
// Delegate calls, all on the main thread, per session: shouldConnect, then
// didConnect, then any number of didDisconnect / didInterrupt (each followed,
// on reconnection, by shouldConnect and didConnect again), then didInvalidate
// once; a session that had a connection reports didDisconnect before
// didInvalidate, also when it is invalidated while connected. Per request: operationForRequest, then enqueueOperation (the delegate
// runs the operation, normally by adding it to its queue).
//
// A request of a class that is not registered is refused with Quendle error
// 403 naming the class (kQNDErrorRequestNameKey); a malformed archive with
// error 2 ("request"); a delegate that gives neither operation nor error makes
// error 403 with the request's class name. Main thread only.
#pragma once

#include "Foundation/KeyedUnarchiver.h"
#include "Quendle/QNDTaskOperation.h"
#include "Quendle/QNDTransport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNDTaskServer;
class QNDTaskSession;

class QNDTaskServerDelegate {
public:
    virtual ~QNDTaskServerDelegate() = default;
    // `transport` is the session's own on a first connection, another one on a reconnection.
    virtual bool shouldConnectWithTransport(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDTransport>&) {
        return true;
    }
    virtual void clientSessionDidConnect(QNDTaskServer&, QNDTaskSession&) {}
    virtual void clientSessionDidDisconnect(QNDTaskServer&, QNDTaskSession&) {}
    // The session lost its transport: Quendle error 5 when the channel broke (it
    // may reconnect), 503 when the client ended the session.
    virtual void clientSessionDidInterrupt(QNDTaskServer&, QNDTaskSession&, const vorn::Error&) {}
    virtual void clientSessionDidInvalidate(QNDTaskServer&, QNDTaskSession&) {}
    // An operation for the request, or none (setting `error` to say why).
    virtual std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&,
                                                                  const std::shared_ptr<vorn::Coding>& request,
                                                                  std::optional<vorn::Error>& error) = 0;
    virtual void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& operation) = 0;
};

class QNDTaskServer : public std::enable_shared_from_this<QNDTaskServer> {
public:
    static std::shared_ptr<QNDTaskServer> make();
    ~QNDTaskServer();

    void setDelegate(std::weak_ptr<QNDTaskServerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QNDTaskServerDelegate> delegate() const { return delegate_.lock(); }

    void setRequestClasses(vorn::CodingClasses classes) { requestClasses_ = std::move(classes); }
    const vorn::CodingClasses& requestClasses() const { return requestClasses_; }

    void connectWithClientTransport(const std::shared_ptr<QNDTransport>& transport);

    std::vector<std::shared_ptr<QNDTaskSession>> connectedClientSessions() const;
    // Every session not yet invalidated, connected or not, in order of first connection.
    std::vector<std::shared_ptr<QNDTaskSession>> clientSessions() const;

    // To every client session; a disconnected one gets it when it reconnects.
    void postNotification(const std::string& name, const vorn::Dictionary& userInfo = {});

    // Sent to every client (it reads it as the server's user info); none clears it.
    void setUserInfo(std::optional<vorn::Dictionary> userInfo);
    const std::optional<vorn::Dictionary>& userInfo() const { return userInfo_; }

    // Invalidates every session (Quendle error 4) and refuses new transports.
    void invalidate();
    bool isInvalidated() const { return invalidated_; }

    // How long a new transport may take to say hello before it is dropped.
    void setHandshakeTimeout(double seconds) { handshakeTimeout_ = seconds; }

private:
    friend class QNDTaskSession;
    class PendingTransport;
    QNDTaskServer() = default;
    void pendingDidReceiveHello(const std::shared_ptr<PendingTransport>& pending, const std::string& sessionUUID,
                                const std::string& token, vorn::Dictionary userInfo);
    void pendingDidFail(const std::shared_ptr<PendingTransport>& pending);
    void sessionDidInvalidate(QNDTaskSession& session);

    std::weak_ptr<QNDTaskServerDelegate> delegate_;
    vorn::CodingClasses requestClasses_;
    std::vector<std::shared_ptr<PendingTransport>> pending_;
    std::vector<std::shared_ptr<QNDTaskSession>> sessions_;
    std::optional<vorn::Dictionary> userInfo_;
    bool invalidated_ = false;
    double handshakeTimeout_ = 10.0;
};
