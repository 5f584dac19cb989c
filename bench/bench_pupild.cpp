// Teacher requests through pupild: an empty request over the TLS transport on
// loopback, with 1 and 8 concurrent sessions, against the same requests
// answered by a bare task server (the framework alone, no dispatch), and
// pupild's 8 sessions against its 1 (how throughput grows with sessions), with
// the TLS record work on the main run loop and on the network threads.
#include "BenchSummary.h"

#include "OrvelleKit/OVKEmptyRequest.h"
#include "PUPDaemon.h"

#include "../platform/Quendle/tests/TestIdentity.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKRequest.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDTaskServer.h"

#include <memory>
#include <vector>

namespace {

// Answers every request at once: the framework's own cost.
class BareDelegate : public QNDTaskServerDelegate {
public:
    class Answer : public QNDTaskOperation {
    public:
        using QNDTaskOperation::QNDTaskOperation;

    protected:
        void main() override { endOperationWithResultObject(); }
    };
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&,
                                                          const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>&) override {
        return std::make_shared<Answer>(request);
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& operation) override {
        queue.addOperation(operation);
    }
    QNDOperationQueue queue{"bench"};
};

struct Setup {
    QNDRemoteTransport::Configuration server, client;
    std::unique_ptr<QNDSocketListener> listener;
    std::shared_ptr<QNDTaskServer> taskServer;
    std::shared_ptr<PUPDaemon> daemon;
    std::shared_ptr<BareDelegate> bare;
    std::vector<std::shared_ptr<QNDClientSession>> sessions;

    Setup(bool throughPupild, int sessionCount, bool networkThreads = false) {
        vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Fault);
        auto student = qndtest::makeTestIdentity("student");
        auto teacher = qndtest::makeTestIdentity("teacher");
        auto trustAll = [](const QNDRemoteTransport::Certificate&) { return true; };
        server = {student.certificatePEM, student.privateKeyPEM, {}, trustAll};
        client = {teacher.certificatePEM, teacher.privateKeyPEM, {}, trustAll};
        if (throughPupild) {
            daemon = PUPDaemon::make({});
            taskServer = daemon->taskServer();
        } else {
            bare = std::make_shared<BareDelegate>();
            taskServer = QNDTaskServer::make();
            taskServer->setDelegate(bare);
            taskServer->setRequestClasses(OVKRequest::registeredClasses());
        }
        listener = std::move(*QNDSocketListener::listenOnTCP("127.0.0.1", 0));
        listener->setAcceptHandler([this, networkThreads](int fd) {
            if (auto t = QNDRemoteTransport::makeServer(fd, server)) {
                (*t)->setUsesNetworkThreads(networkThreads);
                taskServer->connectWithClientTransport(*t);
            }
        });
        for (int i = 0; i < sessionCount; ++i) {
            auto session = QNDClientSession::make();
            auto transport = QNDRemoteTransport::connect("127.0.0.1", listener->port(), client);
            if (!transport) continue;
            (*transport)->setUsesNetworkThreads(networkThreads);
            session->connect(*transport);
            sessions.push_back(session);
        }
        vorn::RunLoop::main().runUntil([&] {
            for (auto& s : sessions)
                if (!s->isConnected()) return false;
            return true;
        }, 10.0);
    }
    ~Setup() {
        for (auto& s : sessions) s->invalidate();
        vorn::RunLoop::main().runUntil([] { return false; }, 0.05);
    }

    bool roundTrip() {
        std::vector<std::shared_ptr<QNDClientRequestOperation>> pending;
        for (auto& s : sessions) pending.push_back(s->enqueuedOperationForRequest(std::make_shared<OVKEmptyRequest>()));
        return vorn::RunLoop::main().runUntil([&] {
            for (auto& op : pending)
                if (!op->isEnded()) return false;
            return true;
        }, 10.0);
    }
};

void run(benchmark::State& state, bool throughPupild, bool networkThreads = false) {
    Setup setup(throughPupild, int(state.range(0)), networkThreads);
    if (setup.sessions.size() != std::size_t(state.range(0))) {
        state.SkipWithError("could not connect");
        return;
    }
    for (auto _ : state)
        if (!setup.roundTrip()) {
            state.SkipWithError("request timed out");
            break;
        }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PupildEmptyRequestTLS(benchmark::State& state) { run(state, true); }
void BM_BareTaskServerEmptyRequestTLS(benchmark::State& state) { run(state, false); }
// Both ends' TLS record work on the transports' network threads.
void BM_PupildEmptyRequestTLSNetworkThreads(benchmark::State& state) { run(state, true, true); }
BENCHMARK(BM_PupildEmptyRequestTLS)->Arg(1)->Arg(8)->UseRealTime();
BENCHMARK(BM_PupildEmptyRequestTLSNetworkThreads)->Arg(1)->Arg(8)->UseRealTime();
BENCHMARK(BM_BareTaskServerEmptyRequestTLS)->Arg(1)->Arg(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"pupild teacher requests, 1 TLS session", "BM_PupildEmptyRequestTLS/1/real_time",
          "BM_BareTaskServerEmptyRequestTLS/1/real_time", Metric::ItemsPerSecond, {}, "requests/s"},
         {"pupild teacher requests, 8 TLS sessions", "BM_PupildEmptyRequestTLS/8/real_time",
          "BM_BareTaskServerEmptyRequestTLS/8/real_time", Metric::ItemsPerSecond, {}, "requests/s"},
         {"pupild teacher requests, 8 TLS sessions against 1 session", "BM_PupildEmptyRequestTLS/8/real_time",
          "BM_PupildEmptyRequestTLS/1/real_time", Metric::ItemsPerSecond, {}, "requests/s"},
         {"pupild teacher requests, 8 TLS sessions against 1 session, records on network threads",
          "BM_PupildEmptyRequestTLSNetworkThreads/8/real_time", "BM_PupildEmptyRequestTLSNetworkThreads/1/real_time",
          Metric::ItemsPerSecond, {}, "requests/s"},
         {"pupild teacher requests, 8 TLS sessions, records on network threads against the main run loop",
          "BM_PupildEmptyRequestTLSNetworkThreads/8/real_time", "BM_PupildEmptyRequestTLS/8/real_time",
          Metric::ItemsPerSecond, {}, "requests/s"},
         {"pupild request latency, 1 TLS session", "BM_PupildEmptyRequestTLS/1/real_time",
          "BM_BareTaskServerEmptyRequestTLS/1/real_time", Metric::NanosecondsPerIteration}});
}
