// The server's view of one client's task session. It outlives its transports:
// a client whose connection broke may reconnect with a new transport and keep
// its session, its running operations and its notifications.
//
//   session->postNotification(OVKLogEventsDidChangeNotificationName);
//   session->enqueueOperation(subOperation);        // through the server's delegate
//   session->disconnect();                          // drop the transport, stay reconnectable
//   session->invalidateWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
//
// Main thread only. Made by QNDTaskServer.
#pragma once

#include "Foundation/UUID.h"
#include "Foundation/Value.h"
#include "Quendle/QNDMessage.h"
#include "Quendle/QNDTaskOperation.h"
#include "Quendle/QNDTransport.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNDTaskServer;

class QNDTaskSession : public std::enable_shared_from_this<QNDTaskSession>, public QNDTransportDelegate {
public:
    enum class State { Connecting, Connected, Interrupted, Disconnected, Invalidated };

    ~QNDTaskSession() override;

    const vorn::UUID& sessionUUID() const { return sessionUUID_; }
    // The transport the session first came on; it names the session for its
    // whole life (the class tells a local from a remote session).
    const std::shared_ptr<QNDTransport>& transport() const { return transport_; }
    // The transport in use now, or none while disconnected.
    const std::shared_ptr<QNDTransport>& currentTransport() const { return currentTransport_; }
    const vorn::Dictionary& clientUserInfo() const { return clientUserInfo_; }
    State state() const { return state_; }
    bool isConnected() const { return state_ == State::Connected; }
    std::shared_ptr<QNDTaskServer> server() const { return server_.lock(); }

    void enqueueOperation(const std::shared_ptr<QNDOperation>& operation);
    void postNotification(const std::string& name, const vorn::Dictionary& userInfo = {});
    // Ends the session: its operations are cancelled, the client is told the error.
    void invalidateWithError(std::optional<vorn::Error> error);
    // Drops the transport; the client may come back with a new one.
    void disconnect();

    std::string description() const;

    // Transport callbacks (the session is the delegate of its current transport).
    void transportDidOpen(QNDTransport&) override {}
    void transportDidReceiveMessage(QNDTransport& transport, QNDMessageBuffer message) override;
    void transportDidClose(QNDTransport& transport, const vorn::Error& error) override;

    // Made by the server.
    QNDTaskSession(std::weak_ptr<QNDTaskServer> server, std::shared_ptr<QNDTransport> transport,
                   vorn::Dictionary clientUserInfo);

private:
    friend class QNDTaskServer;
    class Relay;
    bool attach(const std::shared_ptr<QNDTransport>& transport);
    void send(QNDMessage message);
    void handleRequest(const QNDMessage& message);
    void refuse(std::int64_t identifier, vorn::Error error);
    void lostTransport(const vorn::Error& error);
    void dropTransport();
    void flushOutbox();

    std::weak_ptr<QNDTaskServer> server_;
    vorn::UUID sessionUUID_;
    std::string token_;
    std::shared_ptr<QNDTransport> transport_;
    std::shared_ptr<QNDTransport> currentTransport_;
    vorn::Dictionary clientUserInfo_;
    State state_ = State::Connecting;
    std::map<std::int64_t, std::shared_ptr<QNDTaskOperation>> requests_;
    std::map<std::int64_t, std::shared_ptr<Relay>> relays_;
    std::vector<vorn::Data> outbox_;  // kept while disconnected
    std::size_t outboxBytes_ = 0;
};

const char* toString(QNDTaskSession::State state);
