#include "TransportConnectors.h"

#include "Quendle/QNDKIPTransport.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "TestIdentity.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qndtest {

namespace {

class KIPConnector : public Connector {
public:
    void connect(QNDTaskServer& server, QNDClientSession& client) override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        clientFd_ = fds[0];
        auto serverEnd = std::make_shared<QNDKIPTransport>(fds[1]);
        EXPECT_EQ(serverEnd->peerProcessIdentifier(), ::getpid());
        server.connectWithClientTransport(serverEnd);
        client.connect(std::make_shared<QNDKIPTransport>(fds[0]));
    }
    void sever() override { ::shutdown(clientFd_, SHUT_RDWR); }

private:
    int clientFd_ = -1;
};

class TLSConnector : public Connector {
public:
    TLSConnector() {
        serverIdentity_ = makeTestIdentity("student-device");
        clientIdentity_ = makeTestIdentity("instructor");
        auto serverPin = QNDRemoteTransport::certificateFromPEM(serverIdentity_.certificatePEM)->fingerprint;
        auto clientPin = QNDRemoteTransport::certificateFromPEM(clientIdentity_.certificatePEM)->fingerprint;
        serverConfig_ = {serverIdentity_.certificatePEM, serverIdentity_.privateKeyPEM, {},
                         [clientPin](const QNDRemoteTransport::Certificate& c) { return c.fingerprint == clientPin; }};
        clientConfig_ = {clientIdentity_.certificatePEM, clientIdentity_.privateKeyPEM, {},
                         [serverPin](const QNDRemoteTransport::Certificate& c) { return c.fingerprint == serverPin; }};
        auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
        EXPECT_TRUE(listener) << listener.error().description();
        listener_ = std::move(*listener);
    }
    void connect(QNDTaskServer& server, QNDClientSession& client) override {
        listener_->setAcceptHandler([&server, this](int fd) {
            auto t = QNDRemoteTransport::makeServer(fd, serverConfig_);
            ASSERT_TRUE(t) << t.error().description();
            server.connectWithClientTransport(*t);
        });
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(listener_->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        clientFd_ = fd;
        auto t = QNDRemoteTransport::makeClient(fd, clientConfig_);
        ASSERT_TRUE(t) << t.error().description();
        client.connect(*t);
    }
    void sever() override { ::shutdown(clientFd_, SHUT_RDWR); }

private:
    TestIdentity serverIdentity_, clientIdentity_;
    QNDRemoteTransport::Configuration serverConfig_, clientConfig_;
    std::unique_ptr<QNDSocketListener> listener_;
    int clientFd_ = -1;
};

}  // namespace

std::unique_ptr<Connector> makeConnector(const std::string& kind) {
    if (kind == "kip") return std::make_unique<KIPConnector>();
    if (kind == "tls") return std::make_unique<TLSConnector>();
    return std::make_unique<LoopbackConnector>();
}

}  // namespace qndtest
