// Two connected in-process transports, for tests and for clients that live in
// the server's own process. Messages are delivered on a later turn of the main
// run loop, in order, exactly as a socket would deliver them.
//
//   auto [clientEnd, serverEnd] = QNDLoopbackTransport::makePair();
//   server->connectWithClientTransport(serverEnd);
//   client->connect(clientEnd);
//
// Invalidating one end closes the other with Quendle error 5 (connection lost).
#pragma once

#include "Quendle/QNDTransport.h"

#include <memory>
#include <utility>
#include <vector>

class QNDLoopbackTransport : public QNDTransport {
public:
    static std::pair<std::shared_ptr<QNDLoopbackTransport>, std::shared_ptr<QNDLoopbackTransport>> makePair();

    void open() override;
    bool sendMessage(vorn::Data message) override;
    void invalidate() override;
    // Cuts the pair as a broken cable would: both ends close with error 5.
    void sever();
    bool isOpen() const override { return open_ && !closed_; }
    std::string description() const override;

    QNDLoopbackTransport();  // use makePair()

private:
    void receive(vorn::Data message);
    void peerClosed();

    std::weak_ptr<QNDLoopbackTransport> peer_;
    bool open_ = false;
    bool closed_ = false;
    bool peerGone_ = false;
    std::vector<vorn::Data> pending_;  // arrived before open()
    int number_ = 0;
};
