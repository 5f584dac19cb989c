// Time and heap allocations per event through the session filter's slot 4
// with both managers and a pair's chain, against the same events through the
// function table with pass-through managers: a keyboard event; a stylus
// contact with 0, 2 and 10 fingers; and a 0x88 pressure report that resolves
// 8 queued stylus contacts (the 9 events of one round, per event). Copies
// come from the combinator's pool and leave through one posted task, so the
// steady state allocates nothing.
#include "AllocationCounter.h"
#include "BenchSummary.h"

#include "DGSessionFilter.h"

#include "Foundation/DispatchQueue.h"
#include "HID/HIDClock.h"
#include "HID/HIDEvent.h"
#include "Kernel/KRRegistry.h"
#include "Kernel/KRTimestampSyncDriver.h"
#include "Log/Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vorn;
using digitra::EventRef;
using digitra::ServiceRef;

// Passes every event on: the reference managers.
class PassThrough : public digitra::DGSessionFilterManager {
public:
    void registerService(const ServiceRef&) override {}
    void unregisterService(const ServiceRef&) override {}
    void scheduleWithDispatchQueue(const digitra::QueueRef&) override {}
    void unscheduleWithDispatchQueue(const digitra::QueueRef&) override {}
    EventRef filterEvent(const ServiceRef&, EventRef event) override { return event; }
};

struct Session {
    void* instance = nullptr;
    const HIDSessionFilterInterface* table = nullptr;
    int token = 0;
    ServiceRef touch, stylus;
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::makeSerial("bench.session");

    explicit Session(bool reference) {
        auto make = [](std::uint64_t id, std::uint32_t page, std::uint32_t usage) {
            auto s = HIDEventService::make(id, Dictionary{{"PrimaryUsagePage", Value(page)}, {"PrimaryUsage", Value(usage)}});
            KRRegistry::shared().add(KRRegistryEntry::make(id, "service"));
            return s;
        };
        touch = make(reference ? 0x1100 : 0x100, 0x0D, 0x20);
        stylus = make(reference ? 0x1200 : 0x200, 0xFF00, 0x11);
        if (!KRRegistry::shared().exists(0x300)) KRRegistry::shared().add(KRTimestampSyncDriver::make(0x300));
        instance = digitra::DGSessionFilter::factory(nullptr, UUID::fromString(kHIDSessionFilterTypeID)->bytes().data());
        table = *static_cast<const HIDSessionFilterInterface* const*>(instance);
        table->open(instance, reinterpret_cast<HIDSession*>(&token), 0);
        if (reference) {
            auto* filter = digitra::DGSessionFilter::from(instance);
            filter->managers.clear();
            filter->managers.push_back(std::make_shared<PassThrough>());
            filter->managers.push_back(std::make_shared<PassThrough>());
        }
        table->scheduleWithDispatchQueue(instance, queue);
        table->registerService(instance, touch);
        table->registerService(instance, stylus);
        const std::uint8_t descriptor[] = {0x69, 2, 17, 16, 1, 5, 1, 100, 0, 200, 0, 10, 0, 3, 0xBC, 2, 5, 0xFE, 0xFF, 0x0F, 2};
        auto e = HIDEvent::vendorDefinedEvent(HIDClock::now(), 0xFF00, 0x11, 0, descriptor, sizeof descriptor);
        table->filter(instance, stylus, e);
        DispatchQueue::waitUntilAllIdle();
    }
    ~Session() {
        table->close(instance, reinterpret_cast<HIDSession*>(&token), 0);
        table->release(instance);
        DispatchQueue::waitUntilAllIdle();
    }
    EventRef filter(const ServiceRef& service, const EventRef& event) { return table->filter(instance, service, event); }
};

// A frame of a touching stylus and `fingers` fingers, rewritten in place.
class Frame {
public:
    explicit Frame(int fingers) {
        hand_ = HIDEvent::digitizerEvent(0, HIDTransducerType::Hand);
        pen_ = HIDEvent::digitizerEvent(0, HIDTransducerType::Stylus);
        pen_->setIntegerValue(1, HIDField::DigitizerIndex);
        pen_->setIntegerValue(7, HIDField::DigitizerIdentity);
        pen_->setIntegerValue(1, HIDField::DigitizerTouch);
        hand_->appendEvent(pen_);
        for (int i = 0; i < fingers; ++i) {
            auto f = HIDEvent::digitizerEvent(0, HIDTransducerType::Finger);
            f->setIntegerValue(2 + i, HIDField::DigitizerIndex);
            f->setIntegerValue(1, HIDField::DigitizerTouch);
            hand_->appendEvent(f);
        }
    }
    const EventRef& at(std::uint64_t ticks) {
        hand_->setTimestamp(ticks);
        for (const auto& c : hand_->children()) {
            c->setTimestamp(ticks);
            c->setDoubleValue(static_cast<double>(ticks % 1000) / 1000.0, HIDField::DigitizerX);
        }
        for (HIDEventField f : {HIDField::DigitizerWillUpdateMask, HIDField::DigitizerEstimatedMask,
                                HIDField::DigitizerDidUpdateMask, HIDField::DigitizerGenerationCount})
            pen_->setIntegerValue(0, f);
        return hand_;
    }

private:
    EventRef hand_, pen_;
};

// A synced pressure report 0x88 of host time `us`, rewritten in place.
class SyncedReport {
public:
    SyncedReport() {
        std::uint8_t bytes[17] = {0x88};
        event_ = HIDEvent::vendorDefinedEvent(0, 0xFF00, 0x11, 0, bytes, sizeof bytes);
    }
    const EventRef& at(std::uint64_t us, std::int32_t milli) {
        std::uint8_t bytes[17] = {0x88};
        for (int i = 0; i < 8; ++i) bytes[5 + i] = static_cast<std::uint8_t>(us >> (8 * i));
        for (int i = 0; i < 4; ++i) bytes[13 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(milli) >> (8 * i));
        event_->setVendorDefinedData(bytes, sizeof bytes);
        event_->setTimestamp(us * 1000);
        return event_;
    }

private:
    EventRef event_;
};

void count(benchmark::State& state, std::uint64_t allocations, std::uint64_t events) {
    state.counters["allocs_per_event"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(events));
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
}

void BM_Keyboard(benchmark::State& state) {
    Session session(state.range(0) != 0);
    auto key = HIDEvent::keyboardEvent(0, 0x07, 0x04, true);
    std::uint64_t allocations = 0, events = 0;
    for (auto _ : state) {
        const auto before = vorn::bench::allocations();
        benchmark::DoNotOptimize(session.filter(session.touch, key));
        allocations += vorn::bench::allocations() - before;
        ++events;
    }
    count(state, allocations, events);
}
BENCHMARK(BM_Keyboard)->Arg(0)->Arg(1);

// Stylus frames whose pressure is known: a sample later than all of them was taken.
void BM_Stylus(benchmark::State& state) {
    Session session(state.range(1) != 0);
    Frame frame(static_cast<int>(state.range(0)));
    SyncedReport report;
    std::uint64_t t = HIDClock::now();
    session.filter(session.stylus, report.at(t / 1000 + 3600000000ull, 150000));
    for (int i = 0; i < 100; ++i) session.filter(session.touch, frame.at(t += 8000000));  // paths begin
    DispatchQueue::waitUntilAllIdle();
    std::uint64_t allocations = 0, events = 0;
    for (auto _ : state) {
        const auto before = vorn::bench::allocations();
        benchmark::DoNotOptimize(session.filter(session.touch, frame.at(t += 1000)));
        allocations += vorn::bench::allocations() - before;
        ++events;
    }
    count(state, allocations, events);
}
BENCHMARK(BM_Stylus)->Args({0, 0})->Args({0, 1})->Args({2, 0})->Args({2, 1})->Args({10, 0})->Args({10, 1});

// Eight predicted stylus frames, then the report that corrects them all (9 events).
void BM_Report88(benchmark::State& state) {
    Session session(state.range(0) != 0);
    Frame frame(0);
    SyncedReport report;
    std::uint64_t t = HIDClock::now();
    auto round = [&] {
        for (int i = 0; i < 8; ++i) session.filter(session.touch, frame.at(t += 1000000));
        session.filter(session.stylus, report.at(t / 1000, 150000));
    };
    for (int i = 0; i < 50; ++i) round();
    DispatchQueue::waitUntilAllIdle();
    std::uint64_t allocations = 0, events = 0;
    for (auto _ : state) {
        const auto before = vorn::bench::allocations();
        round();
        allocations += vorn::bench::allocations() - before;
        events += 9;
        // The corrected copies go out on the session queue; let it keep up so
        // the pool has its copies back (outside the counted part).
        state.PauseTiming();
        session.queue->drain();
        state.ResumeTiming();
    }
    count(state, allocations, events);
}
BENCHMARK(BM_Report88)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    LogSystem::setMinimumLevel(LogLevel::Error);
    vorn::bench::CollectingReporter reporter;
    if (!vorn::bench::runCollecting(argc, argv, reporter)) return 1;
    vorn::bench::SummaryLines summary;
    struct Kind {
        const char* name;
        std::string ours, reference;
    };
    const Kind kinds[] = {{"keyboard", "BM_Keyboard/0", "BM_Keyboard/1"},
                          {"stylus 0 fingers", "BM_Stylus/0/0", "BM_Stylus/0/1"},
                          {"stylus 2 fingers", "BM_Stylus/2/0", "BM_Stylus/2/1"},
                          {"stylus 10 fingers", "BM_Stylus/10/0", "BM_Stylus/10/1"},
                          {"0x88 report with 8 queued touches", "BM_Report88/0", "BM_Report88/1"}};
    for (const Kind& k : kinds) {
        auto ours = reporter.results.find(k.ours);
        auto ref = reporter.results.find(k.reference);
        if (ours == reporter.results.end() || ref == reporter.results.end()) continue;
        vorn::bench::Comparison c{"", k.ours, k.reference, vorn::bench::Metric::ItemsPerSecond};
        const double a = 1e9 / vorn::bench::metricValue(ours->second, c);
        const double b = 1e9 / vorn::bench::metricValue(ref->second, c);
        char line[256];
        std::snprintf(line, sizeof line, "bench digitra %s: ours %.6g ns/event, reference %.6g ns/event, ratio %.3f\n",
                      k.name, a, b, b == 0 ? 0.0 : a / b);
        summary.emit(line);
        std::snprintf(line, sizeof line, "bench digitra %s allocations: ours %.3g allocs/event\n", k.name,
                      double(ours->second.counters.at("allocs_per_event")));
        summary.emit(line);
    }
    return 0;
}
