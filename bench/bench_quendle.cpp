// One small request and its result through a task session (client session ->
// transport -> task server -> operation -> result back), over the KIP transport
// (a KIP service's Unix socket under a temporary root) and the TLS transport (TCP on 127.0.0.1), against a bare
// ping-pong of the same framed bytes over the same kind of channel: a Unix socket pair for KIP, two OpenSSL
// TLS 1.3 connections for TLS (and plain TCP as the floor under both). Both ends live in this thread, as the
// references' do.
#include "Foundation/FileUtilities.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPListener.h"
#include "Foundation/RunLoop.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDKIPTransport.h"
#include "Quendle/QNDMessage.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDTaskServer.h"

#include "BareTLS.h"
#include "BenchSummary.h"

namespace {

class PingRequest : public vorn::Coding {
public:
    VORN_CODABLE(PingRequest)
    PingRequest() = default;
    explicit PingRequest(vorn::KeyedUnarchiver& c) : text(c.decodeString("text").value_or("")) {}
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeString("text", text); }
    std::string text = "ping from the instructor";
};

class PongResultObject : public vorn::Coding {
public:
    VORN_CODABLE(PongResultObject)
    explicit PongResultObject(std::string t) : text(std::move(t)) {}
    explicit PongResultObject(vorn::KeyedUnarchiver& c) : text(c.decodeString("text").value_or("")) {}
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeString("text", text); }
    std::string text;
};

class PongOperation : public QNDTaskOperation {
public:
    using QNDTaskOperation::QNDTaskOperation;

protected:
    void main() override { endOperationWithResultObject(std::make_shared<PongResultObject>(requestAs<PingRequest>()->text)); }
};

struct Delegate : QNDTaskServerDelegate {
    QNDOperationQueue queue;
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&,
                                                          const std::shared_ptr<vorn::Coding>& r,
                                                          std::optional<vorn::Error>&) override {
        return std::make_shared<PongOperation>(r);
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& op) override {
        queue.addOperation(op);
    }
};

// The framed bytes one round trip moves, to give the reference the same load.
std::pair<std::size_t, std::size_t> frameSizes() {
    auto request = QNDMessage::request(1, *vorn::KeyedArchiver::archivedData(PingRequest())).encode();
    QNDMessage result = QNDMessage::withType(QNDMessage::Type::Result, 1);
    result.payload = *vorn::KeyedArchiver::archivedData(PongResultObject(PingRequest().text));
    return {request.size() + 4, result.encode().size() + 4};
}

struct Rig {
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<QNDTaskServer> server = QNDTaskServer::make();
    std::shared_ptr<QNDClientSession> client = QNDClientSession::make();
    Rig() {
        server->setDelegate(delegate);
        server->setRequestClasses(vorn::CodingClasses().add<PingRequest>());
        client->setResultClasses(vorn::CodingClasses().add<PongResultObject>());
    }
    bool waitConnected() { return vorn::RunLoop::main().runUntil([&] { return client->isConnected(); }, 10.0); }
    void roundTrips(benchmark::State& state) {
        if (!waitConnected()) return state.SkipWithError("no connection");
        for (auto _ : state) {
            auto op = client->enqueuedOperationForRequest(std::make_shared<PingRequest>());
            vorn::RunLoop::main().runUntil([&] { return op->isFinished(); }, 10.0);
            if (op->error() || !op->resultObject()) return state.SkipWithError("request failed");
        }
        state.SetItemsProcessed(state.iterations());
    }
};

struct Gate : vorn::KIPListenerDelegate {
    std::shared_ptr<QNDTaskServer> server;
    bool shouldAcceptNewConnection(vorn::KIPListener&, const std::shared_ptr<vorn::KIPConnection>& c) override {
        server->connectWithClientTransport(std::make_shared<QNDKIPTransport>(c));
        return true;
    }
};

void BM_QuendleKIP(benchmark::State& state) {
    char pattern[] = "/tmp/bench-quendle-XXXXXX";
    std::string root = mkdtemp(pattern);
    vorn::VornRoot::setPath(root);
    {
        Rig rig;
        auto gate = std::make_shared<Gate>();
        gate->server = rig.server;
        auto listener = vorn::KIPListener::make("com.quorvin.quendle.bench");
        listener->setDelegate(gate);
        if (listener->resume()) {
            state.SkipWithError("cannot listen");
        } else {
            rig.client->connect(QNDKIPTransport::connectToService("com.quorvin.quendle.bench"));
            rig.roundTrips(state);
        }
        listener->invalidate();
    }
    vorn::VornRoot::setPath({});
    (void)vorn::removeItem(root);
}

void pingPong(benchmark::State& state, int a, int b) {
    auto [requestBytes, replyBytes] = frameSizes();
    std::vector<std::uint8_t> request(requestBytes, 'q'), reply(replyBytes, 'r'), buffer(std::max(requestBytes, replyBytes));
    auto readAll = [&](int fd, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = read(fd, buffer.data() + got, n - got);
            if (r <= 0) return false;
            got += std::size_t(r);
        }
        return true;
    };
    for (auto _ : state) {
        if (write(a, request.data(), request.size()) != ssize_t(request.size()) || !readAll(b, requestBytes) ||
            write(b, reply.data(), reply.size()) != ssize_t(reply.size()) || !readAll(a, replyBytes))
            return state.SkipWithError("socket failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareUnixPingPong(benchmark::State& state) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    pingPong(state, fds[0], fds[1]);
    close(fds[0]);
    close(fds[1]);
}

int connectTCP(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

void BM_QuendleTLS(benchmark::State& state) {
    auto serverIdentity = qndtest::makeTestIdentity("bench-student");
    auto clientIdentity = qndtest::makeTestIdentity("bench-instructor");
    auto clientPin = QNDRemoteTransport::certificateFromPEM(clientIdentity.certificatePEM)->fingerprint;
    auto serverPin = QNDRemoteTransport::certificateFromPEM(serverIdentity.certificatePEM)->fingerprint;
    QNDRemoteTransport::Configuration serverConfig{serverIdentity.certificatePEM, serverIdentity.privateKeyPEM, {},
                                                   [clientPin](const auto& c) { return c.fingerprint == clientPin; }};
    QNDRemoteTransport::Configuration clientConfig{clientIdentity.certificatePEM, clientIdentity.privateKeyPEM, {},
                                                   [serverPin](const auto& c) { return c.fingerprint == serverPin; }};
    auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
    if (!listener) return state.SkipWithError("cannot listen on 127.0.0.1");
    Rig rig;
    (*listener)->setAcceptHandler([&](int fd) {
        if (auto t = QNDRemoteTransport::makeServer(fd, serverConfig)) rig.server->connectWithClientTransport(*t);
    });
    auto transport = QNDRemoteTransport::connect("127.0.0.1", (*listener)->port(), clientConfig);
    if (!transport) return state.SkipWithError("cannot connect");
    rig.client->connect(*transport);
    rig.roundTrips(state);
}

void BM_BareTCPPingPong(benchmark::State& state) {
    auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
    if (!listener) return state.SkipWithError("cannot listen on 127.0.0.1");
    int accepted = -1;
    (*listener)->setAcceptHandler([&](int fd) { accepted = fd; });
    int a = connectTCP((*listener)->port());
    vorn::RunLoop::main().runUntil([&] { return accepted >= 0; }, 10.0);
    if (a < 0 || accepted < 0) return state.SkipWithError("cannot connect");
    int flags = fcntl(accepted, F_GETFL, 0);
    fcntl(accepted, F_SETFL, flags & ~O_NONBLOCK);
    int yes = 1;
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    pingPong(state, a, accepted);
    close(a);
    close(accepted);
}

void BM_BareTLSPingPong(benchmark::State& state) {
    auto [requestBytes, replyBytes] = frameSizes();
    vorn::bench::BareTLSPair pair;
    if (!pair.open()) return state.SkipWithError("no TLS pair");
    pair.useTransportRecordSettings();  // as the transport sets its records up
    std::vector<std::uint8_t> request(requestBytes, 'q'), reply(replyBytes, 'r'), buffer(std::max(requestBytes, replyBytes));
    for (auto _ : state) {
        if (!vorn::bench::BareTLSPair::transfer(pair.client(), pair.server(), request,
                                                std::span(buffer.data(), requestBytes)) ||
            !vorn::bench::BareTLSPair::transfer(pair.server(), pair.client(), reply, std::span(buffer.data(), replyBytes)))
            return state.SkipWithError("TLS failed");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_QuendleKIP);
BENCHMARK(BM_BareUnixPingPong);
BENCHMARK(BM_QuendleTLS);
BENCHMARK(BM_BareTLSPingPong);
BENCHMARK(BM_BareTCPPingPong);

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"quendle kip requests per second", "BM_QuendleKIP", "BM_BareUnixPingPong", Metric::ItemsPerSecond},
         {"quendle kip round trip", "BM_QuendleKIP", "BM_BareUnixPingPong", Metric::NanosecondsPerIteration},
         {"quendle tls requests per second", "BM_QuendleTLS", "BM_BareTLSPingPong", Metric::ItemsPerSecond},
         {"quendle tls round trip", "BM_QuendleTLS", "BM_BareTLSPingPong", Metric::NanosecondsPerIteration},
         {"quendle tls round trip over the plain tcp floor", "BM_QuendleTLS", "BM_BareTCPPingPong",
          Metric::NanosecondsPerIteration}});
}
