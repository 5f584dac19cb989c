// Accepts stream connections on a Unix socket path or a TCP address and hands
// each accepted descriptor to a callback on the main run loop, which wraps it
// in a transport (QNDKIPTransport, or QNDRemoteTransport::makeServer).
//
//   auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);   // port 0: any free port
//   listener->setAcceptHandler([server, tls](int fd) {
//       server->connectWithClientTransport(QNDRemoteTransport::makeServer(fd, tls));
//   });
//   connectTo(listener->port());
//
// The handler owns each descriptor it is given. Destroying the listener stops
// accepting (and removes its Unix socket file). Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QNDSocketListener {
public:
    static vorn::Expected<std::unique_ptr<QNDSocketListener>> listenOnUnixPath(const std::string& path);
    static vorn::Expected<std::unique_ptr<QNDSocketListener>> listenOnTCP(const std::string& address, std::uint16_t port);
    ~QNDSocketListener();

    void setAcceptHandler(std::function<void(int fd)> handler);
    std::uint16_t port() const { return port_; }  // TCP only
    const std::string& path() const { return path_; }

    QNDSocketListener(int fd, std::string path, std::uint16_t port);  // use the factories

private:
    void acceptAll();

    int fd_;
    std::string path_;
    std::uint16_t port_;
    std::function<void(int)> handler_;
    vorn::WatchHandle watch_;
};
