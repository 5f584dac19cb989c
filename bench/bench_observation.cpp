// Screen-observation frames: a teacher's request answered with one screen frame
// (the bytes of a 1920x1200 PNG, 1 and 3 MB of incompressible data) through a
// task session over the TLS transport on 127.0.0.1, in MB/s, against a bare TLS
// 1.3 stream of the same bytes (one length header and the frame) between two
// OpenSSL connections over the same kind of socket. Both ends live in this
// thread, as the reference's do.
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/LargeBufferAllocation.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDTaskServer.h"

#include "BareTLS.h"
#include "BenchSummary.h"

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
    void encodeWithCoder(vorn::KeyedArchiver& c) const override { c.encodeData("png", std::span<const std::uint8_t>(png)); }
    vorn::Data png;
};

// The screen frame as the operation has it: pupild's screenshot operation moves
// the service's frame into its result, so no copy of it is made per request
// here either (the bare stream, too, starts from the frame where it lies).
const std::shared_ptr<ScreenFrameResultObject>& frameResult(std::size_t size) {
    static std::map<std::size_t, std::shared_ptr<ScreenFrameResultObject>> results;
    auto& result = results[size];
    if (!result) result = std::make_shared<ScreenFrameResultObject>(frameBytes(size));
    return result;
}

class ScreenFrameOperation : public QNDTaskOperation {
public:
    using QNDTaskOperation::QNDTaskOperation;

protected:
    void main() override {
        endOperationWithResultObject(frameResult(static_cast<std::size_t>(requestAs<ScreenFrameRequest>()->size)));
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
    (void)frameResult(size);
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

void BM_BareTLSStream(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    vorn::bench::BareTLSPair pair;
    if (!pair.open()) return state.SkipWithError("no TLS pair");
    pair.useTransportRecordSettings();
    // The student writes a length header and the frame; the teacher reads it whole.
    const vorn::Data& frame = frameBytes(size);
    vorn::Data out(4 + size);
    out[0] = std::uint8_t(size >> 24), out[1] = std::uint8_t(size >> 16), out[2] = std::uint8_t(size >> 8),
    out[3] = std::uint8_t(size);
    std::vector<std::uint8_t> in(out.size());
    for (auto _ : state) {
        std::copy(frame.begin(), frame.end(), out.begin() + 4);
        if (!vorn::bench::BareTLSPair::transfer(pair.server(), pair.client(), out, in)) {
            state.SkipWithError("TLS stream failed");
            break;
        }
    }
    setRate(state, size);
}

BENCHMARK(BM_ObservationFrames)->Arg(1 << 20)->Arg(3 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTLSStream)->Arg(1 << 20)->Arg(3 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    vorn::keepLargeBuffersInTheHeap();  // as pupild and orvelle-instructor start
    using vorn::bench::Metric;
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"screen-observation frames 1 MB (reference: bare TLS stream)", "BM_ObservationFrames/1048576",
          "BM_BareTLSStream/1048576", Metric::Counter, "MB_per_second", "MB/s"},
         {"screen-observation frames 3 MB (reference: bare TLS stream)", "BM_ObservationFrames/3145728",
          "BM_BareTLSStream/3145728", Metric::Counter, "MB_per_second", "MB/s"}});
}
