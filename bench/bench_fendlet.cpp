// Time per digitizer frame through the keyboard-cover filter's pipeline for
// 1, 2, 3 and 14 contacts, and heap allocations per frame in steady state:
// for the pipeline proper (contacts, post-filtering, hand statistics, hand
// motion, event preparation and gesture choice), which makes none, and for the
// whole frame including the output events it creates.
#include "BenchSummary.h"
#include "HIDParser.h"

#include "HID/HIDEvent.h"
#include "Log/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<std::uint64_t> gAllocations{0};

}  // namespace

// The replacements count every allocation; g++ takes the free() in them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vorn;
constexpr float kWidth = 1000, kHeight = 500;
constexpr std::uint64_t kPeriod = 8000000;  // 8 ms in nanosecond ticks

// A frame of n touching fingers that move a little every frame, rewritten in
// place so that the benchmark loop makes no events of its own.
class MovingHand {
public:
    explicit MovingHand(int n) : n_(n) {
        frame_ = HIDEvent::digitizerEvent(0, HIDTransducerType::Hand);
        for (int i = 0; i < n; ++i) {
            children_.push_back(HIDEvent::digitizerEvent(0, HIDTransducerType::Finger));
            frame_->appendEvent(children_.back());
        }
    }

    const std::shared_ptr<HIDEvent>& next() {
        t_ += kPeriod;
        step_ = (step_ + 1) % 40;
        const float offset = static_cast<float>(step_ < 20 ? step_ : 40 - step_) * 6.0f;
        frame_->setTimestamp(t_);
        frame_->setIntegerValue(4, HIDField::DigitizerEventMask);
        frame_->setIntegerValue(1, HIDField::DigitizerTouch);
        frame_->setIntegerValue(0, HIDField::DigitizerButtonMask);
        for (int i = 0; i < n_; ++i) {
            HIDEvent& c = *children_[static_cast<std::size_t>(i)];
            const float x = 250 + 35.0f * static_cast<float>(i % 7) + offset;
            const float y = 150 + 60.0f * static_cast<float>(i / 7);
            c.setTimestamp(t_);
            c.setIntegerValue(i, HIDField::DigitizerIndex);
            c.setIntegerValue(i + 2, HIDField::DigitizerIdentity);
            c.setIntegerValue(1, HIDField::DigitizerTouch);
            c.setIntegerValue(4, HIDField::DigitizerEventMask);
            c.setDoubleValue(x / kWidth, HIDField::DigitizerX);
            c.setDoubleValue(1.0 - y / kHeight, HIDField::DigitizerY);
        }
        return frame_;
    }

private:
    int n_;
    std::uint64_t t_ = 1000000000;
    int step_ = 0;
    std::shared_ptr<HIDEvent> frame_;
    std::vector<std::shared_ptr<HIDEvent>> children_;
};

// Everything the parser does for a frame except making the output events.
void runPipelineProper(fendlet::HIDParser& p, const std::shared_ptr<HIDEvent>& e) {
    p.pathStates().refuseBadContacts(*e, nullptr);
    const double t = static_cast<double>(e->timestamp());
    p.pathStates().unpackContactFrame(e.get(), t);
    p.pathStates().updateButtonState(*e);
    p.pathStates().postFilteringTasks(*e);
    p.handStats().processHandState(p.pathStates());
    p.handMotionExtractor().processHandMotion(p.pathStates(), p.handStats().numFingersTouching(),
                                              p.handStats().lastNumFingersTouching(), 0);
    if (p.gestureParser().prepareHandEventforUI(p.handStats(), e))
        p.gestureParser().parseGesture(p.handStats(), p.handMotionExtractor());
    p.pathStates().setEngagedinGesture(p.handStats().engagedinGesture());
}

void BM_FendletFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fendlet::HIDParser parser([](const std::shared_ptr<HIDEvent>&) {}, kHeight, kWidth);
    MovingHand hand(n);
    for (int i = 0; i < 100; ++i) parser.handleContactFrame(0, hand.next());  // into steady state
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto& e = hand.next();
        const std::uint64_t before = gAllocations.load(std::memory_order_relaxed);
        auto out = parser.handleContactFrame(static_cast<double>(e->timestamp()), e);
        benchmark::DoNotOptimize(out);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FendletFrame)->Arg(1)->Arg(2)->Arg(3)->Arg(14);

void BM_FendletPipelineProper(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fendlet::HIDParser parser([](const std::shared_ptr<HIDEvent>&) {}, kHeight, kWidth);
    MovingHand hand(n);
    for (int i = 0; i < 100; ++i) runPipelineProper(parser, hand.next());
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto& e = hand.next();
        const std::uint64_t before = gAllocations.load(std::memory_order_relaxed);
        runPipelineProper(parser, e);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FendletPipelineProper)->Arg(1)->Arg(2)->Arg(3)->Arg(14);

}  // namespace

int main(int argc, char** argv) {
    LogSystem::setMinimumLevel(LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vorn::bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    FILE* summary = nullptr;
    if (const char* path = std::getenv("VORN_BENCH_SUMMARY")) summary = std::fopen(path, "a");
    auto emit = [&](const char* line) {
        std::fputs(line, stdout);
        if (summary) std::fputs(line, summary);
    };
    for (int n : {1, 2, 3, 14}) {
        char line[256];
        const std::string frameName = "BM_FendletFrame/" + std::to_string(n);
        const std::string properName = "BM_FendletPipelineProper/" + std::to_string(n);
        if (auto it = reporter.results.find(frameName); it != reporter.results.end()) {
            vorn::bench::Comparison c{"", frameName, frameName, vorn::bench::Metric::NanosecondsPerIteration};
            std::snprintf(line, sizeof line, "bench fendlet frame %d contacts: ours %.6g ns/frame\n", n,
                          vorn::bench::metricValue(it->second, c));
            emit(line);
            std::snprintf(line, sizeof line, "bench fendlet frame %d contacts allocations: ours %.3g allocs/frame\n", n,
                          double(it->second.counters.at("allocs_per_frame")));
            emit(line);
        }
        if (auto it = reporter.results.find(properName); it != reporter.results.end()) {
            std::snprintf(line, sizeof line,
                          "bench fendlet pipeline proper %d contacts allocations: ours %.3g allocs/frame\n", n,
                          double(it->second.counters.at("allocs_per_frame")));
            emit(line);
        }
    }
    if (summary) std::fclose(summary);
    return 0;
}
