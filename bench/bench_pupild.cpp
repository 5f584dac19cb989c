// Teacher requests through pupild: an empty request over the TLS transport on
// loopback, with 1 and 8 concurrent sessions, against the same requests
// answered by a bare task server (the framework alone, no dispatch), and
// pupild's 8 sessions against its 1 (how throughput grows with sessions), with
// the server's TLS record work on the main run loop and on the network threads.
//
// As in a classroom, the server and each teacher are apart: the server (pupild
// or the bare one) serves on the main run loop of a child process of its own,
// and every session is a teacher in a child process of its own, sending one
// request after another and waiting for each answer. This process only starts
// them, puts a number of requests in a pool they share (each teacher takes
// the next one until none is left, so one that is held up does not leave the
// others idle at the end), waits until all have their answers, and at the end
// stops and reaps every child by its pid.
#include "BenchSummary.h"

#include "OrvelleKit/OVKEmptyRequest.h"
#include "PUPDaemon.h"

#include "../platform/Quendle/tests/TestIdentity.h"

#include "Foundation/RunLoop.h"
#include "Foundation/testing/ChildProcess.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKRequest.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDTaskServer.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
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

// Whole 8-byte values over a pipe; false at its end.
template <class Bytes, class IO>
bool whole(IO io, int fd, Bytes* p) {
    for (std::size_t done = 0; done < sizeof(std::int64_t);) {
        ssize_t n = io(fd, p + done, sizeof(std::int64_t) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}
bool writeValue(int fd, std::int64_t value) { return whole(::write, fd, reinterpret_cast<const char*>(&value)); }
bool readValue(int fd, std::int64_t& value) { return whole(::read, fd, reinterpret_cast<char*>(&value)); }

// A forked child: this process writes to `control` and reads from `report`;
// closing `control` tells the child to end.
struct Child {
    pid_t pid = -1;
    int control = -1;
    int report = -1;
};

// The pipe ends this process holds, closed in every child it forks (a server
// must see its control pipe end when this process closes it, not when the
// last teacher that inherited it exits).
std::vector<int>& heldEnds() {
    static std::vector<int> ends;
    return ends;
}

// Runs body(control, report) in a forked child, which then exits without
// running this process's exit handlers.
Child forkChild(const std::function<void(int control, int report)>& body) {
    int down[2], up[2];
    if (::pipe(down) != 0) return {};
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int fd : heldEnds()) ::close(fd);
        ::close(down[1]);
        ::close(up[0]);
        body(down[0], up[1]);
        ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    if (pid < 0) {
        ::close(down[1]);
        ::close(up[0]);
        return {};
    }
    heldEnds().push_back(down[1]);
    heldEnds().push_back(up[0]);
    return {pid, down[1], up[0]};
}

void stopChild(Child& child) {
    std::erase_if(heldEnds(), [&](int fd) { return fd == child.control || fd == child.report; });
    if (child.control >= 0) ::close(child.control);
    if (child.report >= 0) ::close(child.report);
    vorn::RunLoop waiting;  // this process's own; the children's main run loops are theirs
    vorn::testing::waitForChildExit(waiting, child.pid, 10.0);
    child = {};
}

struct Identities {
    QNDRemoteTransport::Configuration server, client;
};

// The server's child: pupild or the bare task server on its main run loop,
// until its control pipe ends. Reports the port it listens on (0: failed).
void serve(int control, int report, const Identities& identities, bool throughPupild, bool networkThreads) {
    std::shared_ptr<QNDTaskServer> taskServer;
    std::shared_ptr<PUPDaemon> daemon;
    std::shared_ptr<BareDelegate> bare;
    if (throughPupild) {
        daemon = PUPDaemon::make({});
        taskServer = daemon->taskServer();
    } else {
        bare = std::make_shared<BareDelegate>();
        taskServer = QNDTaskServer::make();
        taskServer->setDelegate(bare);
        taskServer->setRequestClasses(OVKRequest::registeredClasses());
    }
    auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
    if (!listener) {
        writeValue(report, 0);
        return;
    }
    (*listener)->setAcceptHandler([&](int fd) {
        if (auto t = QNDRemoteTransport::makeServer(fd, identities.server)) {
            (*t)->setUsesNetworkThreads(networkThreads);
            taskServer->connectWithClientTransport(*t);
        }
    });
    writeValue(report, (*listener)->port());
    auto& loop = vorn::RunLoop::main();
    auto end = loop.watch(control, vorn::WatchEvents::Readable, [&](vorn::WatchEvents) { loop.stop(); });
    loop.run();
}

// The requests still to be sent in a batch, shared by the teachers' processes.
using RequestPool = std::atomic<std::int64_t>;
static_assert(RequestPool::is_always_lock_free);

// A teacher's child: one session, then at each word on `control` requests
// taken from the pool one after the other, each waiting for its answer, until
// the pool is empty; reports 1 when all were answered (and once at the start
// when connected).
void teach(int control, int report, const Identities& identities, std::uint16_t port, RequestPool& pool) {
    auto& loop = vorn::RunLoop::main();
    auto session = QNDClientSession::make();
    auto transport = QNDRemoteTransport::connect("127.0.0.1", port, identities.client);
    if (!transport) {
        writeValue(report, 0);
        return;
    }
    session->connect(*transport);
    if (!writeValue(report, loop.runUntil([&] { return session->isConnected(); }, 30.0) ? 1 : 0)) return;
    for (std::int64_t go = 0; readValue(control, go);) {
        bool answered = true;
        while (answered && pool.fetch_sub(1) > 0) {
            auto op = session->enqueuedOperationForRequest(std::make_shared<OVKEmptyRequest>());
            answered = loop.runUntil([&] { return op->isEnded(); }, 10.0) && !op->error();
        }
        if (!writeValue(report, answered ? 1 : 0)) break;
    }
    session->invalidate();
    loop.runUntil([] { return false; }, 0.05);
}

class Classroom {
public:
    Classroom(bool throughPupild, int sessionCount, bool networkThreads) {
        void* shared = ::mmap(nullptr, sizeof(RequestPool), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) return;
        pool_ = std::construct_at(static_cast<RequestPool*>(shared), 0);
        vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Fault);
        auto student = qndtest::makeTestIdentity("student");
        auto teacher = qndtest::makeTestIdentity("teacher");
        auto trustAll = [](const QNDRemoteTransport::Certificate&) { return true; };
        identities_.server = {student.certificatePEM, student.privateKeyPEM, {}, trustAll};
        identities_.client = {teacher.certificatePEM, teacher.privateKeyPEM, {}, trustAll};
        server_ = forkChild([&](int control, int report) {
            serve(control, report, identities_, throughPupild, networkThreads);
        });
        std::int64_t port = 0;
        if (server_.pid < 0 || !readValue(server_.report, port) || port <= 0) return;
        for (int i = 0; i < sessionCount; ++i) {
            teachers_.push_back(forkChild([&](int control, int report) {
                teach(control, report, identities_, std::uint16_t(port), *pool_);
            }));
            if (teachers_.back().pid < 0) return;
        }
        ready_ = collect();
    }
    ~Classroom() {
        for (auto& teacher : teachers_) stopChild(teacher);
        stopChild(server_);
        if (pool_) ::munmap(pool_, sizeof(RequestPool));
    }

    bool isReady() const { return ready_; }

    // The teachers send `count` requests between them; true when all were answered.
    bool send(std::int64_t count) {
        pool_->store(count);
        for (auto& teacher : teachers_)
            if (!writeValue(teacher.control, 1)) return false;
        return collect();
    }

private:
    bool collect() {
        bool all = true;
        for (auto& teacher : teachers_) {
            std::int64_t ok = 0;
            all = readValue(teacher.report, ok) && ok == 1 && all;
        }
        return all;
    }

    Identities identities_;
    Child server_;
    std::vector<Child> teachers_;
    RequestPool* pool_ = nullptr;  // in memory shared with the teachers
    bool ready_ = false;
};

void run(benchmark::State& state, bool throughPupild, bool networkThreads = false) {
    Classroom classroom(throughPupild, int(state.range(0)), networkThreads);
    if (!classroom.isReady()) {
        state.SkipWithError("could not connect");
        return;
    }
    // One batch: the teachers run on their own, this process only waits. An
    // iteration is one request per session, as when each waits for the others.
    while (state.KeepRunningBatch(state.max_iterations))
        if (!classroom.send(state.max_iterations * state.range(0))) {
            state.SkipWithError("request timed out or failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PupildEmptyRequestTLS(benchmark::State& state) { run(state, true); }
void BM_BareTaskServerEmptyRequestTLS(benchmark::State& state) { run(state, false); }
// pupild's TLS record work on the transports' network threads (teachers as they are).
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
