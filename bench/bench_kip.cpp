// Round trips of an exported-operation call over KIP against a bare
// Unix-socket ping-pong of the same frame bytes: latency per round trip and
// calls per second.
#include "BenchSummary.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPListener.h"
#include "KIP/KIPMessageCodec.h"
#include "KIP/KIPSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace vorn;

namespace {

constexpr const char* kService = "com.quorvin.bench.kip";

Dictionary payload() {
    return Dictionary{{"identifier", "7D3F9A2C-1B4E-4C8A-9F00-5E2B7A1C3D4E"},
                      {"configuration", Dictionary{{"type", 1}, {"name", "Room 4"}}},
                      {"blob", Data(256, 0x5A)}};
}

class AcceptAll : public KIPListenerDelegate {
public:
    std::shared_ptr<KIPExportedObject> exported = KIPExportedObject::make();
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
        c->setExportedObject(exported);
        c->resume();
        return true;
    }
};

// The service runs on its own thread and run loop, as a daemon would.
struct Service {
    std::string root;
    std::thread thread;
    RunLoop* loop = nullptr;
    std::atomic<bool> ready{false};

    Service() {
        char pattern[] = "/tmp/kip-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        VornRoot::setPath(root);
        thread = std::thread([this] {
            RunLoop serverLoop;
            auto gate = std::make_shared<AcceptAll>();
            gate->exported->handle("echo", [](const Dictionary& args, KIPReply reply) { reply(args); });
            KIPConfiguration configuration;
            configuration.runLoop = &serverLoop;
            auto listener = KIPListener::make(kService, configuration);
            listener->setDelegate(gate);
            if (listener->resume()) std::abort();
            loop = &serverLoop;
            ready = true;
            serverLoop.run();
        });
        while (!ready) std::this_thread::yield();
    }
    ~Service() {
        loop->stop();
        thread.join();
        removeItem(root);
    }
};

void BM_KIPCall(benchmark::State& state) {
    Service service;
    RunLoop& loop = RunLoop::main();
    auto client = KIPConnection::make(kService);
    client->resume();
    const Dictionary args = payload();
    for (auto _ : state) {
        bool done = false;
        client->call("echo", args, [&](Expected<Dictionary> reply) {
            if (!reply) std::abort();
            done = true;
        });
        loop.runUntil([&] { return done; }, 5.0);
        if (!done) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    client->invalidate();
    loop.runUntilIdle();
}
BENCHMARK(BM_KIPCall)->UseRealTime();

bool readFull(int fd, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
}

bool writeFull(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0) return false;
        p += put;
        n -= std::size_t(put);
    }
    return true;
}

// The same frame bytes a call carries, echoed by a thread over a socket pair.
void BM_BareUnixSocketPingPong(benchmark::State& state) {
    Data frame = *KIPMessageCodec::encode(
        Dictionary{{"k", "call"}, {"id", 1}, {"op", "echo"}, {"args", payload()}});
    auto pair = KIPSocket::makeStreamPair();
    if (!pair) std::abort();
    int server = pair->second.fd();
    std::thread echo([server, size = frame.size()] {
        Data buffer(size);
        while (readFull(server, buffer.data(), size) && writeFull(server, buffer.data(), size)) {
        }
    });
    int client = pair->first.fd();
    Data back(frame.size());
    for (auto _ : state) {
        if (!writeFull(client, frame.data(), frame.size()) || !readFull(client, back.data(), back.size())) {
            state.SkipWithError("socket failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::shutdown(client, SHUT_RDWR);
    echo.join();
}
BENCHMARK(BM_BareUnixSocketPingPong)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"kip call round trip", "BM_KIPCall/real_time", "BM_BareUnixSocketPingPong/real_time",
          vorn::bench::Metric::NanosecondsPerIteration},
         {"kip calls per second", "BM_KIPCall/real_time", "BM_BareUnixSocketPingPong/real_time",
          vorn::bench::Metric::ItemsPerSecond, "", "calls/s"}});
}
