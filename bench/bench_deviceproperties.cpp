// Device-property pushes through pupild: a provider's new value travels through
// the device, the property observer and the daemon's subscriptions to every
// subscribed teacher session (TLS on loopback), with 1, 10 and 50 subscribed
// sessions (p50 and p99 of the time until every session has it), and a burst of
// 1000 volume changes. The reference is the same notification posted straight
// to the sessions by the task server, without the device's road.
#include "BenchSummary.h"

#include "PUPDaemon.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPVolumePropertyProvider.h"

#include "../platform/Quendle/tests/TestIdentity.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/RKMDevicePropertyNotificationSubscriptionRequest.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDTaskServer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

struct Counter : QNDClientSessionDelegate {
    std::uint64_t received = 0;
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name, const vorn::Dictionary&) override {
        if (name == RKMDevicePropertiesDidChangeNotificationName) ++received;
    }
    void clientSessionDidInvalidate(QNDClientSession&, const vorn::Error&) override {}
};

struct Setup {
    QNDRemoteTransport::Configuration server, client;
    std::unique_ptr<QNDSocketListener> listener;
    std::shared_ptr<PUPDaemon> daemon;
    std::vector<std::shared_ptr<QNDClientSession>> sessions;
    std::vector<std::shared_ptr<QNDClientRequestOperation>> subscriptions;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    std::shared_ptr<PUPVolumePropertyProvider> volume;
    bool ready = false;
    float next = 0.0f;

    explicit Setup(int sessionCount) {
        vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Fault);
        auto student = qndtest::makeTestIdentity("student");
        auto teacher = qndtest::makeTestIdentity("teacher");
        auto trustAll = [](const QNDRemoteTransport::Certificate&) { return true; };
        server = {student.certificatePEM, student.privateKeyPEM, {}, trustAll};
        client = {teacher.certificatePEM, teacher.privateKeyPEM, {}, trustAll};
        daemon = PUPDaemon::make({});
        volume = std::dynamic_pointer_cast<PUPVolumePropertyProvider>(
            std::const_pointer_cast<PUPDevicePropertyProviding>(PUPDevice::currentDevice()->providersByKey().at(OVKDeviceVolumeKey)));
        listener = std::move(*QNDSocketListener::listenOnTCP("127.0.0.1", 0));
        listener->setAcceptHandler([this](int fd) {
            if (auto t = QNDRemoteTransport::makeServer(fd, server)) daemon->taskServer()->connectWithClientTransport(*t);
        });
        for (int i = 0; i < sessionCount; ++i) {
            auto session = QNDClientSession::make();
            session->setDelegate(counter);
            auto transport = QNDRemoteTransport::connect("127.0.0.1", listener->port(), client);
            if (!transport) return;
            session->connect(*transport);
            sessions.push_back(session);
        }
        auto& loop = vorn::RunLoop::main();
        if (!loop.runUntil([&] { return std::all_of(sessions.begin(), sessions.end(), [](auto& s) { return s->isConnected(); }); }, 20.0))
            return;
        for (auto& session : sessions) {
            auto request = std::make_shared<RKMDevicePropertyNotificationSubscriptionRequest>();
            request->setPropertyKeys(std::vector<std::string>{OVKDeviceVolumeKey});
            subscriptions.push_back(session->enqueuedOperationForRequest(request));
        }
        ready = volume && loop.runUntil([&] {
            auto serverSessions = daemon->taskServer()->clientSessions();
            return serverSessions.size() == sessions.size() &&
                   std::all_of(serverSessions.begin(), serverSessions.end(),
                               [&](auto& s) { return daemon->subscriptionContextForSession(s->sessionUUID()) != nullptr; });
        }, 20.0);
    }
    ~Setup() {
        for (auto& s : sessions) s->invalidate();
        vorn::RunLoop::main().runUntil([] { return false; }, 0.05);
    }

    // `changes` new values through the provider (or straight posts), then waits until every session has them all.
    bool push(int changes, bool throughDevice) {
        std::uint64_t target = counter->received + std::uint64_t(changes) * sessions.size();
        for (int i = 0; i < changes; ++i) {
            next = next >= 0.9f ? 0.0f : next + 0.0001f;
            if (throughDevice) volume->setVolume(next);
            else daemon->taskServer()->postNotification(RKMDevicePropertiesDidChangeNotificationName, {{OVKDeviceVolumeKey, double(next)}});
        }
        return vorn::RunLoop::main().runUntil([&] { return counter->received >= target; }, 20.0);
    }
};

void runPush(benchmark::State& state, bool throughDevice) {
    Setup setup(int(state.range(0)));
    if (!setup.ready) {
        state.SkipWithError("could not connect and subscribe");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!setup.push(1, throughDevice)) {
            state.SkipWithError("push timed out");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void runBurst(benchmark::State& state, bool throughDevice) {
    Setup setup(1);
    if (!setup.ready) {
        state.SkipWithError("could not connect and subscribe");
        return;
    }
    for (auto _ : state)
        if (!setup.push(1000, throughDevice)) {
            state.SkipWithError("burst timed out");
            break;
        }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_DevicePropertyPush(benchmark::State& state) { runPush(state, true); }
void BM_DirectSessionPost(benchmark::State& state) { runPush(state, false); }
void BM_VolumeBurstThroughDevice(benchmark::State& state) { runBurst(state, true); }
void BM_VolumeBurstDirectPost(benchmark::State& state) { runBurst(state, false); }
BENCHMARK(BM_DevicePropertyPush)->Arg(1)->Arg(10)->Arg(50)->UseRealTime();
BENCHMARK(BM_DirectSessionPost)->Arg(1)->Arg(10)->Arg(50)->UseRealTime();
BENCHMARK(BM_VolumeBurstThroughDevice)->UseRealTime();
BENCHMARK(BM_VolumeBurstDirectPost)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    std::vector<vorn::bench::Comparison> comparisons;
    for (const char* n : {"1", "10", "50"}) {
        std::string ours = std::string("BM_DevicePropertyPush/") + n + "/real_time";
        std::string reference = std::string("BM_DirectSessionPost/") + n + "/real_time";
        std::string sessions = std::string(n) + (std::string(n) == "1" ? " session" : " sessions");
        comparisons.push_back({"device property push p50, " + sessions, ours, reference, Metric::Counter, "p50_us", "us"});
        comparisons.push_back({"device property push p99, " + sessions, ours, reference, Metric::Counter, "p99_us", "us"});
    }
    comparisons.push_back({"1000 volume changes pushed", "BM_VolumeBurstThroughDevice/real_time", "BM_VolumeBurstDirectPost/real_time",
                           Metric::ItemsPerSecond, {}, "changes/s"});
    return vorn::bench::runAndSummarize(argc, argv, comparisons);
}
