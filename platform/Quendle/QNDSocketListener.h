// Accepts TCP connections on an address and hands each accepted descriptor
// to a callback on the main run loop, which wraps it in a transport
// (QNDRemoteTransport::makeServer). Local clients come through KIP instead.
//
//   auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);   // port 0: any free port
//   listener->setAcceptHandler([server, tls](int fd) {
//       server->connectWithClientTransport(QNDRemoteTransport::makeServer(fd, tls));
//   });
//   connectTo(listener->port());
//
// The handler owns each descriptor it is given. Destroying the listener stops
// accepting. Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QNDSocketListener {
public:
    static vorn::Expected<std::unique_ptr<QNDSocketListener>> listenOnTCP(const std::string& address, std::uint16_t port);
    ~QNDSocketListener();

    void setAcceptHandler(std::function<void(int fd)> handler);
    std::uint16_t port() const { return port_; }

    QNDSocketListener(int fd, std::uint16_t port);  // use listenOnTCP

private:
    void acceptAll();

    int fd_;
    std::uint16_t port_;
    std::function<void(int)> handler_;
    vorn::WatchHandle watch_;
};
