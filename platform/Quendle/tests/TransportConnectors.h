// Ways to join a test client to a test server: each makes a fresh transport
// pair for every connect(), and can cut the current connection the way a
// broken channel would.
#pragma once

#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDLoopbackTransport.h"
#include "Quendle/QNDTaskServer.h"

#include <memory>
#include <string>

namespace qndtest {

class Connector {
public:
    virtual ~Connector() = default;
    virtual void connect(QNDTaskServer& server, QNDClientSession& client) = 0;
    // Breaks the connection made last, so that both ends notice.
    virtual void sever() = 0;
};

class LoopbackConnector : public Connector {
public:
    void connect(QNDTaskServer& server, QNDClientSession& client) override {
        auto [c, s] = QNDLoopbackTransport::makePair();
        last_ = c;
        server.connectWithClientTransport(s);
        client.connect(c);
    }
    void sever() override { last_->sever(); }

private:
    std::shared_ptr<QNDLoopbackTransport> last_;
};

std::unique_ptr<Connector> makeConnector(const std::string& kind);

}  // namespace qndtest
