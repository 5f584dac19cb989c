// Palm rejection per frame: the full frame entry (tracking, features,
// clustering, both classifiers, write-back) for 1, 5, 10 and 19 contacts,
// against the budget of a frame (2 us at 10 contacts, 4 us at 19), also with
// the log at its default level; the cost per contact at 19 against 10; and
// the same frames through the checks alone (a family without a grid passes
// frames through) as the floor under every frame. Then the heap allocations
// per frame after init, counted by wrapping malloc, with the library's log
// levels off and with the log at its default level.
#include "BenchSummary.h"
#include "FrameGenerator.h"
#include "KalmeraAlg.h"
#include "Log/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
std::atomic<long> gAllocations{0};
}

extern "C" void* malloc(size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
extern "C" void free(void* p) { __libc_free(p); }

namespace {

std::vector<std::vector<uint8_t>> framesFor(int contacts) {
    auto specs = *kalmera::scenario("mixed", 600, 11, contacts);
    std::vector<std::vector<uint8_t>> out;
    for (auto& spec : specs) {
        spec.stylus = kalmera::Stylus{100000, 30000, 0.8f, 0.6f, 0, 1, 1};
        out.push_back(kalmera::encodeFrame(spec));
    }
    return out;
}

struct Feeder {
    Feeder(int contacts, int32_t family) : frames(framesFor(contacts)), work(frames) {
        filter = DGCreateBinaryFilter();
        const int32_t config[2] = {family, 0};
        int32_t echo;
        KMBinaryFilterInit(filter, config, &echo);
    }
    ~Feeder() { KMBinaryFilterFree(filter); }
    void step() {
        std::vector<uint8_t>& w = work[next];
        std::copy(frames[next].begin(), frames[next].end(), w.begin());  // the host hands fresh bytes each frame
        uint8_t* p = w.data();
        uint32_t n = static_cast<uint32_t>(w.size());
        KMBinaryFilterProcessFrame(filter, &p, &n);
        next = (next + 1) % frames.size();
    }
    std::vector<std::vector<uint8_t>> frames, work;
    KMBinaryFilter* filter = nullptr;
    size_t next = 0;
};

void run(benchmark::State& state, int32_t family) {
    Feeder feeder(static_cast<int>(state.range(0)), family);
    for (int i = 0; i < 60; ++i) feeder.step();
    for (auto _ : state) feeder.step();
    state.SetItemsProcessed(state.iterations());
}

// A host that leaves the log at its default level (no VORN_LOG_LEVEL).
struct DefaultLogLevel {
    DefaultLogLevel() : saved(vorn::LogSystem::minimumLevel()) { vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Default); }
    ~DefaultLogLevel() { vorn::LogSystem::setMinimumLevel(saved); }
    vorn::LogLevel saved;
};

void BM_KalmeraFrame(benchmark::State& state) { run(state, 24); }
void BM_KalmeraFrameDefaultLog(benchmark::State& state) {
    DefaultLogLevel level;
    run(state, 24);
}
void BM_FrameChecksOnly(benchmark::State& state) { run(state, 40); }
BENCHMARK(BM_KalmeraFrame)->Arg(1)->Arg(5)->Arg(10)->Arg(19);
BENCHMARK(BM_KalmeraFrameDefaultLog)->Arg(10)->Arg(19);
BENCHMARK(BM_FrameChecksOnly)->Arg(1)->Arg(5)->Arg(10)->Arg(19);

double allocationsPerFrame(int contacts) {
    Feeder feeder(contacts, 24);
    for (int i = 0; i < 60; ++i) feeder.step();
    const long before = gAllocations.load();
    const int frames = 1200;
    for (int i = 0; i < frames; ++i) feeder.step();
    return static_cast<double>(gAllocations.load() - before) / frames;
}

void allocationsPerFrame() {
    const long atStart = gAllocations.load();
    { Feeder probe(1, 24); }
    if (gAllocations.load() == atStart) std::fputs("bench kalmera: the allocation counter saw no allocation at init\n", stderr);
    double worst = 0, worstAtDefault = 0;
    for (int contacts : {1, 5, 10, 19}) worst = std::max(worst, allocationsPerFrame(contacts));
    {
        DefaultLogLevel level;
        for (int contacts : {1, 5, 10, 19}) worstAtDefault = std::max(worstAtDefault, allocationsPerFrame(contacts));
    }
    char line[320];
    std::snprintf(line, sizeof line,
                  "bench kalmera heap allocations per frame after init: ours %.6g allocations\n"
                  "bench kalmera heap allocations per frame after init, log at its default level: ours %.6g allocations\n",
                  worst, worstAtDefault);
    std::fputs(line, stdout);
    if (const char* path = std::getenv("VORN_BENCH_SUMMARY")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fputs(line, f);
            std::fclose(f);
        }
    }
}

// The budget of a frame: 2 us at 10 contacts, 4 us at 19.
struct Budget {
    int contacts;
    double nanoseconds;
};
constexpr Budget kBudgets[] = {{10, 2000.0}, {19, 4000.0}};

void emitLine(vorn::bench::SummaryLines& summary, const std::string& name, double ours, double reference, const char* unit) {
    char line[320];
    std::snprintf(line, sizeof line, "bench %s: ours %.6g %s, reference %.6g %s, ratio %.3f\n", name.c_str(), ours, unit, reference, unit,
                  reference == 0.0 ? 0.0 : ours / reference);
    summary.emit(line);
}

// Lines: each frame against its budget (log off, and at the log's default
// level), the cost per contact at 19 against 10 contacts (1 is linear), and
// the frame checks alone as the floor under every frame.
void summarize(const vorn::bench::CollectingReporter& reporter) {
    vorn::bench::SummaryLines summary;
    const auto nanoseconds = [&](const std::string& name) -> double {
        auto it = reporter.results.find(name);
        if (it == reporter.results.end()) return 0.0;
        return vorn::bench::metricValue(it->second, {"", name, name, vorn::bench::Metric::NanosecondsPerIteration});
    };
    for (const Budget& b : kBudgets) {
        const std::string arg = std::to_string(b.contacts);
        if (const double t = nanoseconds("BM_KalmeraFrame/" + arg))
            emitLine(summary, "kalmera frame " + arg + " contacts (reference: the budget of a frame)", t, b.nanoseconds, "ns");
        if (const double t = nanoseconds("BM_KalmeraFrameDefaultLog/" + arg))
            emitLine(summary, "kalmera frame " + arg + " contacts, log at its default level (reference: the budget of a frame)", t,
                     b.nanoseconds, "ns");
    }
    const double t10 = nanoseconds("BM_KalmeraFrame/10"), t19 = nanoseconds("BM_KalmeraFrame/19");
    if (t10 > 0.0 && t19 > 0.0)
        emitLine(summary, "kalmera cost per contact at 19 contacts (reference: per contact at 10)", t19 / 19.0, t10 / 10.0, "ns");
    for (int n : {1, 5, 10, 19}) {
        const std::string arg = std::to_string(n);
        const double ours = nanoseconds("BM_KalmeraFrame/" + arg), floor = nanoseconds("BM_FrameChecksOnly/" + arg);
        if (ours > 0.0 && floor > 0.0) emitLine(summary, "kalmera frame " + arg + " contacts over the frame-checks floor", ours, floor, "ns");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The host's production setting: debug, info and default records off.
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    vorn::bench::CollectingReporter reporter;
    if (!vorn::bench::runCollecting(argc, argv, reporter)) return 1;
    summarize(reporter);
    allocationsPerFrame();
    return 0;
}
