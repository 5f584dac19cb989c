#include "TransportConnectors.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPListener.h"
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

struct Gate : vorn::KIPListenerDelegate {
    std::function<bool(const std::shared_ptr<vorn::KIPConnection>&)> accept;
    bool shouldAcceptNewConnection(vorn::KIPListener&, const std::shared_ptr<vorn::KIPConnection>& c) override {
        return accept(c);
    }
};

// A KIP service under a fresh temporary root; its gate admits every client.
class KIPConnector : public Connector {
public:
    KIPConnector() {
        char pattern[] = "/tmp/quendle-kip-XXXXXX";
        root_ = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root_);
    }
    ~KIPConnector() override {
        if (listener_) listener_->invalidate();
        vorn::VornRoot::setPath({});
        (void)vorn::removeItem(root_);
    }
    void connect(QNDTaskServer& server, QNDClientSession& client) override {
        if (!listener_) {
            gate_->accept = [this, &server](const std::shared_ptr<vorn::KIPConnection>& c) {
                last_ = c;
                auto transport = std::make_shared<QNDKIPTransport>(c);
                EXPECT_EQ(transport->peerProcessIdentifier(), ::getpid());
                server.connectWithClientTransport(transport);
                return true;
            };
            listener_ = vorn::KIPListener::make("com.quorvin.quendle.test");
            listener_->setDelegate(gate_);
            auto error = listener_->resume();
            ASSERT_FALSE(error) << error->description();
        }
        client.connect(QNDKIPTransport::connectToService("com.quorvin.quendle.test"));
    }
    // The server's end of the connection dies behind the transport's back.
    void sever() override { last_->invalidate(); }

private:
    std::string root_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    std::shared_ptr<vorn::KIPListener> listener_;
    std::shared_ptr<vorn::KIPConnection> last_;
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
