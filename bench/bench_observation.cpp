// Screen-observation frames: a teacher's request answered with one screen frame
// (the bytes of a 1920x1200 PNG, 1 and 3 MB of incompressible data) through a
// task session over the TLS transport on 127.0.0.1, in MB/s, against a bare TLS
// 1.3 stream of the same bytes (one length header and the frame) between two
// OpenSSL connections over the same kind of socket. Both ends live in this
// thread, as the reference's do.
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDTaskServer.h"

#include "../platform/Quendle/tests/TestIdentity.h"
#include "BenchSummary.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

// A PNG's body is deflated: next to incompressible.
const vorn::Data& frameBytes(std::size_t size) {
    static std::map<std::size_t, vorn::Data> frames;
    auto& frame = frames[size];
    if (frame.empty()) {
        frame.resize(size);
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (auto& b : frame) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            b = static_cast<std::uint8_t>(x);
        }
    }
    return frame;
}

class ScreenFrameRequest : public vorn::Coding {
public:
    VORN_CODABLE(ScreenFrameRequest)
    ScreenFrameRequest() = default;
    explicit ScreenFrameRequest(vorn::KeyedUnarchiver& c) : size(c.decodeInteger("size").value_or(0)) {}
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeInteger("size", size); }
    std::int64_t size = 0;
};

class ScreenFrameResultObject : public vorn::Coding {
public:
    VORN_CODABLE(ScreenFrameResultObject)
    explicit ScreenFrameResultObject(vorn::Data d) : png(std::move(d)) {}
    explicit ScreenFrameResultObject(vorn::KeyedUnarchiver& c) : png(c.decodeData("png").value_or(vorn::Data())) {}
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeData("png", png); }
    vorn::Data png;
};

class ScreenFrameOperation : public QNDTaskOperation {
public:
    using QNDTaskOperation::QNDTaskOperation;

protected:
    void main() override {
        const auto size = static_cast<std::size_t>(requestAs<ScreenFrameRequest>()->size);
        endOperationWithResultObject(std::make_shared<ScreenFrameResultObject>(frameBytes(size)));
    }
};

struct Delegate : QNDTaskServerDelegate {
    QNDOperationQueue queue;
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&,
                                                          const std::shared_ptr<vorn::Coding>& r,
                                                          std::optional<vorn::Error>&) override {
        return std::make_shared<ScreenFrameOperation>(r);
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& op) override {
        queue.addOperation(op);
    }
};

void setRate(benchmark::State& state, std::size_t bytesPerIteration) {
    state.counters["MB_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(bytesPerIteration) / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_ObservationFrames(benchmark::State& state) {
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    const auto size = static_cast<std::size_t>(state.range(0));
    auto serverIdentity = qndtest::makeTestIdentity("bench-student");
    auto clientIdentity = qndtest::makeTestIdentity("bench-instructor");
    auto trustAll = [](const QNDRemoteTransport::Certificate&) { return true; };
    QNDRemoteTransport::Configuration serverConfig{serverIdentity.certificatePEM, serverIdentity.privateKeyPEM, {}, trustAll};
    QNDRemoteTransport::Configuration clientConfig{clientIdentity.certificatePEM, clientIdentity.privateKeyPEM, {}, trustAll};
    auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
    if (!listener) return state.SkipWithError("cannot listen on 127.0.0.1");
    auto delegate = std::make_shared<Delegate>();
    auto server = QNDTaskServer::make();
    server->setDelegate(delegate);
    server->setRequestClasses(vorn::CodingClasses().add<ScreenFrameRequest>());
    auto client = QNDClientSession::make();
    client->setResultClasses(vorn::CodingClasses().add<ScreenFrameResultObject>());
    (*listener)->setAcceptHandler([&](int fd) {
        if (auto t = QNDRemoteTransport::makeServer(fd, serverConfig)) server->connectWithClientTransport(*t);
    });
    auto transport = QNDRemoteTransport::connect("127.0.0.1", (*listener)->port(), clientConfig);
    if (!transport) return state.SkipWithError("cannot connect");
    client->connect(*transport);
    if (!vorn::RunLoop::main().runUntil([&] { return client->isConnected(); }, 10.0)) return state.SkipWithError("no session");
    (void)frameBytes(size);
    for (auto _ : state) {
        auto request = std::make_shared<ScreenFrameRequest>();
        request->size = static_cast<std::int64_t>(size);
        auto op = client->enqueuedOperationForRequest(request);
        vorn::RunLoop::main().runUntil([&] { return op->isFinished(); }, 10.0);
        auto frame = std::dynamic_pointer_cast<ScreenFrameResultObject>(op->resultObject());
        if (op->error() || !frame || frame->png.size() != size) return state.SkipWithError("request failed");
    }
    setRate(state, size);
    client->invalidate();
    server->invalidate();
}

// --- the bare TLS stream ---

struct SslDeleter {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
    void operator()(SSL* s) const { SSL_free(s); }
};

std::unique_ptr<SSL_CTX, SslDeleter> contextFor(const qndtest::TestIdentity& identity, bool server) {
    std::unique_ptr<SSL_CTX, SslDeleter> ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()));
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION);
    BIO* certBio = BIO_new_mem_buf(identity.certificatePEM.data(), static_cast<int>(identity.certificatePEM.size()));
    BIO* keyBio = BIO_new_mem_buf(identity.privateKeyPEM.data(), static_cast<int>(identity.privateKeyPEM.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx.get(), cert);
    SSL_CTX_use_PrivateKey(ctx.get(), key);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    // Both sides present certificates, as the task sessions' do; trust is not what is measured.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | (server ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0),
                       [](int, X509_STORE_CTX*) { return 1; });
    return ctx;
}

bool tcpPair(int& a, int& b) {
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(l, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(l, 1) != 0 ||
        getsockname(l, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(l);
        return false;
    }
    a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(l);
        close(a);
        return false;
    }
    b = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    close(l);
    int yes = 1;
    for (int fd : {a, b}) {
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    }
    return b >= 0;
}

bool retryable(SSL* ssl, int r) {
    const int e = SSL_get_error(ssl, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
}

void BM_BareTLSStream(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    auto serverIdentity = qndtest::makeTestIdentity("bench-student");
    auto clientIdentity = qndtest::makeTestIdentity("bench-instructor");
    auto serverCtx = contextFor(serverIdentity, true);
    auto clientCtx = contextFor(clientIdentity, false);
    int c = -1, s = -1;
    if (!tcpPair(c, s)) return state.SkipWithError("no loopback pair");
    std::unique_ptr<SSL, SslDeleter> client(SSL_new(clientCtx.get())), server(SSL_new(serverCtx.get()));
    SSL_set_fd(client.get(), c);
    SSL_set_fd(server.get(), s);
    SSL_set_connect_state(client.get());
    SSL_set_accept_state(server.get());
    bool clientDone = false, serverDone = false;
    for (int round = 0; round < 10000 && !(clientDone && serverDone); ++round) {
        if (!clientDone) {
            int r = SSL_do_handshake(client.get());
            if (r == 1) clientDone = true;
            else if (!retryable(client.get(), r)) break;
        }
        if (!serverDone) {
            int r = SSL_do_handshake(server.get());
            if (r == 1) serverDone = true;
            else if (!retryable(server.get(), r)) break;
        }
    }
    if (!clientDone || !serverDone) {
        close(c);
        close(s);
        return state.SkipWithError("no TLS handshake");
    }
    // The student writes a length header and the frame; the teacher reads it whole.
    const vorn::Data& frame = frameBytes(size);
    vorn::Data out(4 + size);
    out[0] = std::uint8_t(size >> 24), out[1] = std::uint8_t(size >> 16), out[2] = std::uint8_t(size >> 8),
    out[3] = std::uint8_t(size);
    std::vector<std::uint8_t> in(out.size());
    bool failed = false;
    for (auto _ : state) {
        std::copy(frame.begin(), frame.end(), out.begin() + 4);
        std::size_t written = 0, read = 0;
        for (int round = 0; read < out.size() && round < 1000000; ++round) {
            while (written < out.size()) {
                std::size_t n = 0;
                int r = SSL_write_ex(server.get(), out.data() + written, out.size() - written, &n);
                if (r != 1) {
                    failed = !retryable(server.get(), r);
                    break;
                }
                written += n;
            }
            while (read < out.size()) {
                std::size_t n = 0;
                int r = SSL_read_ex(client.get(), in.data() + read, in.size() - read, &n);
                if (r != 1) {
                    failed = failed || !retryable(client.get(), r);
                    break;
                }
                read += n;
            }
            if (failed) break;
        }
        if (failed || read != out.size()) {
            state.SkipWithError("TLS stream failed");
            break;
        }
    }
    setRate(state, size);
    close(c);
    close(s);
}

BENCHMARK(BM_ObservationFrames)->Arg(1 << 20)->Arg(3 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTLSStream)->Arg(1 << 20)->Arg(3 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"screen-observation frames 1 MB (reference: bare TLS stream)", "BM_ObservationFrames/1048576",
          "BM_BareTLSStream/1048576", Metric::Counter, "MB_per_second", "MB/s"},
         {"screen-observation frames 3 MB (reference: bare TLS stream)", "BM_ObservationFrames/3145728",
          "BM_BareTLSStream/3145728", Metric::Counter, "MB_per_second", "MB/s"}});
}
