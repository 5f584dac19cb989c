// The transport of local task-session clients: a KIP connection, which is a
// connected Unix stream socket under the root's run/ folder. The peer's
// process and user identifiers come from the socket's credentials.
//
//   // server side, from the KIP listener's accepted connection:
//   server->connectWithClientTransport(std::make_shared<QNDKIPTransport>(std::move(acceptedFd)));
//   // client side:
//   auto transport = QNDKIPTransport::connectToPath(vorn::VornRoot::runPath("com.quorvin.pupild"));
//   if (transport) client->connect(*transport);
//
// Main thread only. The transport owns the descriptor.
#pragma once

#include "Quendle/QNDStreamTransport.h"

#include <memory>
#include <string>
#include <sys/types.h>

class QNDKIPTransport : public QNDStreamTransport {
public:
    explicit QNDKIPTransport(int connectedUnixSocket);

    // Connects to a Unix socket; a POSIX error when nobody listens there.
    static vorn::Expected<std::shared_ptr<QNDKIPTransport>> connectToPath(const std::string& path);

    pid_t peerProcessIdentifier() const { return peerPid_; }
    uid_t peerUserIdentifier() const { return peerUid_; }
    std::string description() const override;

private:
    pid_t peerPid_ = -1;
    uid_t peerUid_ = uid_t(-1);
};
