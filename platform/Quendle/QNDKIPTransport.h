// The transport of local task-session clients: a KIP connection. Each task
// message travels as one KIP message; the KIP layer frames it, caps its size
// and knows the peer (pid, uid, entitlements).
//
//   // server side, in the KIP listener's gate (after checking entitlements):
//   server->connectWithClientTransport(std::make_shared<QNDKIPTransport>(connection));
//   // client side:
//   client->connect(QNDKIPTransport::connectToService("com.quorvin.pupild"));
//
// The transport manages the connection: open() resumes it, invalidate() ends
// it. An interruption or invalidation of the connection closes the transport
// with Quendle error 5; a client reconnects with a new transport. Main thread only.
#pragma once

#include "KIP/KIPConnection.h"
#include "Quendle/QNDTransport.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class QNDKIPTransport : public QNDTransport {
public:
    explicit QNDKIPTransport(std::shared_ptr<vorn::KIPConnection> connection);
    ~QNDKIPTransport() override;

    // A client transport to a KIP service under the root's run folder.
    static std::shared_ptr<QNDKIPTransport> connectToService(const std::string& serviceName, std::uint64_t options = 0);

    void open() override;
    bool sendMessage(vorn::Data message) override;
    void invalidate() override;
    bool isOpen() const override { return open_ && !closed_; }
    std::string description() const override;

    const std::shared_ptr<vorn::KIPConnection>& connection() const { return connection_; }
    pid_t peerProcessIdentifier() const { return connection_->processIdentifier(); }
    uid_t peerUserIdentifier() const { return connection_->userIdentifier(); }

private:
    void closeWithError(const vorn::Error& error);

    std::shared_ptr<vorn::KIPConnection> connection_;
    std::function<void(const vorn::Error&)> sendFailed_;  // made once, copied only when called
    bool open_ = false;
    bool closed_ = false;
};
