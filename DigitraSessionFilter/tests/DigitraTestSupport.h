// Shared fixtures of the session filter's tests: a manual-clock main loop
// (first member), a fresh root, the event system's clock on that loop, a
// clean kernel registry, and recorders of every write, trace event, counter
// and analytics event.
#pragma once

#include "Analytics/AggregateCounters.h"
#include "Analytics/AnalyticsEventService.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "HID/HIDClock.h"
#include "HID/HIDEvent.h"
#include "HID/HIDEventService.h"
#include "Kernel/KRRegistry.h"
#include "Kernel/KRTimestampSyncDriver.h"
#include "Kernel/KernelTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace digitra::testing {

class TempRoot {
public:
    TempRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "digitra-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        vorn::VornRoot::setPath(path_);
    }
    ~TempRoot() {
        vorn::VornRoot::setPath("");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct Write {
    std::uint64_t registryID;
    std::string key;
    vorn::Value value;
};

// "aa bb cc" of a data value.
inline std::string hex(const vorn::Value& v) {
    const vorn::Data* d = v.asData();
    if (!d) return v.description();
    std::string s;
    char b[4];
    for (std::size_t i = 0; i < d->size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", (*d)[i]);
        s += b;
    }
    return s;
}

// Milliseconds of host time as ticks of the event system's clock (1 ns each).
inline std::uint64_t ticksAtMs(double ms) { return static_cast<std::uint64_t>(std::llround(ms * 1e6)); }

class DigitraFixture : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    TempRoot root;
    vorn::KernelTraceCapture traces;

    DigitraFixture() {
        vorn::HIDClock::setClockForTesting(loop.sharedClock());
        vorn::KRRegistry::shared().removeAll();
        vorn::KRRegistry::shared().setWriteObserver([this](std::uint64_t id, const std::string& key, const vorn::Value& v) {
            std::lock_guard lock(mutex_);
            writes_.push_back({id, key, v});
        });
        vorn::AggregateCounters::setRecorder([this](const vorn::AggregateCounterRecord& r) {
            std::lock_guard lock(mutex_);
            counters_.push_back(r);
        });
        vorn::AnalyticsEventService::setRecorder([this](const std::string& name, const vorn::Dictionary& payload) {
            std::lock_guard lock(mutex_);
            analytics_.emplace_back(name, payload);
        });
    }
    ~DigitraFixture() override {
        settle();
        vorn::KRRegistry::shared().setWriteObserver(nullptr);
        vorn::KRRegistry::shared().removeAll();
        vorn::AggregateCounters::setRecorder(nullptr);
        vorn::AnalyticsEventService::setRecorder(nullptr);
        vorn::HIDClock::resetForTesting();
    }

    // Lets every queue and the main loop run what is ready.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            loop.runUntilIdle();
            vorn::DispatchQueue::waitUntilAllIdle();
        }
    }
    // Moves the clock by `seconds`, letting each timer's work settle before the next.
    void advance(double seconds) {
        settle();
        const double target = loop.now() + seconds;
        for (int guard = 0; guard < 100000; ++guard) {
            auto due = loop.nextTimerDue();
            if (!due || *due > target) break;
            loop.advanceBy(std::max(0.0, *due - loop.now()));
            settle();
        }
        if (loop.now() < target) loop.advanceBy(target - loop.now());
        settle();
    }
    std::uint64_t nowTicks() const { return vorn::HIDClock::now(); }

    // A service of the event system with its registry entry.
    std::shared_ptr<vorn::HIDEventService> makeService(std::uint64_t id, std::uint32_t page, std::uint32_t usage,
                                                       const char* name = "Service") {
        auto service = vorn::HIDEventService::make(
            id, vorn::Dictionary{{"PrimaryUsagePage", vorn::Value(page)}, {"PrimaryUsage", vorn::Value(usage)}});
        service->setPropertyWriteObserver([this, id](const std::string& key, const vorn::Value& v) {
            std::lock_guard lock(mutex_);
            writes_.push_back({id, key, v});
        });
        vorn::KRRegistry::shared().add(vorn::KRRegistryEntry::make(id, name));
        return service;
    }
    std::shared_ptr<vorn::HIDEventService> touchService(std::uint64_t id = 0x100) {
        return makeService(id, 0x0D, 0x20, "TouchController");
    }
    std::shared_ptr<vorn::HIDEventService> stylusService(std::uint64_t id = 0x200) {
        return makeService(id, 0xFF00, 0x11, "LumbrelService");
    }
    std::shared_ptr<vorn::KRTimestampSyncDriver> syncDriver(std::uint64_t id = 0x300) {
        auto d = vorn::KRTimestampSyncDriver::make(id);
        vorn::KRRegistry::shared().add(d);
        return d;
    }

    std::vector<Write> writes() {
        settle();
        std::lock_guard lock(mutex_);
        return writes_;
    }
    // "key=hex" of the writes with this key prefix to one registry id.
    std::vector<std::string> writesTo(std::uint64_t id, const std::string& key = "") {
        std::vector<std::string> out;
        for (const auto& w : writes())
            if (w.registryID == id && (key.empty() || w.key == key)) out.push_back(w.key + "=" + hex(w.value));
        return out;
    }
    void clearWrites() {
        settle();
        std::lock_guard lock(mutex_);
        writes_.clear();
    }
    std::vector<vorn::AggregateCounterRecord> counters() {
        settle();
        std::lock_guard lock(mutex_);
        return counters_;
    }
    std::vector<std::pair<std::string, vorn::Dictionary>> analytics() {
        settle();
        std::lock_guard lock(mutex_);
        return analytics_;
    }

    static std::shared_ptr<vorn::HIDEvent> vendor(std::uint64_t sender, std::uint32_t page, std::uint32_t usage,
                                                  std::vector<std::uint8_t> bytes, std::uint64_t t = 0,
                                                  std::uint32_t version = 0) {
        auto e = vorn::HIDEvent::vendorDefinedEvent(t, page, usage, version, bytes.data(), bytes.size());
        e->setSenderID(sender);
        return e;
    }
    // A hand collection with the given contacts.
    static std::shared_ptr<vorn::HIDEvent> hand(std::uint64_t t, std::uint64_t sender,
                                                const std::vector<std::shared_ptr<vorn::HIDEvent>>& contacts) {
        auto h = vorn::HIDEvent::digitizerEvent(t, vorn::HIDTransducerType::Hand);
        h->setSenderID(sender);
        for (const auto& c : contacts) h->appendEvent(c);
        return h;
    }
    static std::shared_ptr<vorn::HIDEvent> contact(std::uint64_t t, vorn::HIDTransducerType type, std::int64_t index,
                                                   int touch, std::int64_t identity = 7) {
        auto c = vorn::HIDEvent::digitizerEvent(t, type);
        c->setIntegerValue(index, vorn::HIDField::DigitizerIndex);
        c->setIntegerValue(touch, vorn::HIDField::DigitizerTouch);
        c->setIntegerValue(identity, vorn::HIDField::DigitizerIdentity);
        return c;
    }

    std::mutex mutex_;
    std::vector<Write> writes_;
    std::vector<vorn::AggregateCounterRecord> counters_;
    std::vector<std::pair<std::string, vorn::Dictionary>> analytics_;
};

// The descriptor report 0x69 of a stylus: version 2, silicon and stylus
// versions, Vpp 1..5 step 1, frequency 100..200 step 10, slew 3..700 step 5,
// pressure -2..4095, 2 counts per milligram.
inline std::vector<std::uint8_t> descriptorReport(std::uint8_t silicon = 17, std::uint8_t stylus = 16,
                                                  std::uint8_t countsPerMg = 2) {
    return {0x69, 2, silicon, stylus, 1, 5, 1, 100, 0, 200, 0, 10, 0, 3, 0xBC, 0x02, 5, 0xFE, 0xFF, 0x0F, countsPerMg};
}

}  // namespace digitra::testing
