// The simulated kernel registry, its sync driver and the trace recorder.
#include "Foundation/DispatchQueue.h"
#include "Foundation/TestRunLoop.h"
#include "HID/HIDClock.h"
#include "Kernel/KRRegistry.h"
#include "Kernel/KRTimestampSyncDriver.h"
#include "Kernel/KernelTrace.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

struct KernelTest : ::testing::Test {
    TestRunLoop loop;
    KernelTest() {
        HIDClock::setClockForTesting(loop.sharedClock());
        KRRegistry::shared().removeAll();
    }
    ~KernelTest() override {
        KRRegistry::shared().removeAll();
        HIDClock::resetForTesting();
    }
};

TEST_F(KernelTest, EntriesByIdNameMatchingAndRefusedWrites) {
    auto a = KRRegistryEntry::make(1, "QuorvinDigitraTimestampSync");
    KRRegistry::shared().add(a);
    KRRegistry::shared().add(KRRegistryEntry::make(2, "Other"));
    std::vector<std::shared_ptr<KRRegistryEntry>> found;
    EXPECT_EQ(KRRegistry::shared().matchingName("QuorvinDigitraTimestampSync", found), kKRReturnSuccess);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], a);
    std::vector<std::pair<std::uint64_t, std::string>> writes;
    KRRegistry::shared().setWriteObserver(
        [&](std::uint64_t id, const std::string& key, const Value&) { writes.emplace_back(id, key); });
    EXPECT_EQ(a->setProperty(Value(1), "K"), kKRReturnSuccess);
    a->setWriteResult(kKRReturnNotPermitted);
    EXPECT_EQ(a->setProperty(Value(2), "K"), kKRReturnNotPermitted);
    EXPECT_EQ(a->propertyForKey("K"), Value(1));
    EXPECT_EQ(writes.size(), 1u);
    KRRegistry::shared().setWriteObserver(nullptr);
    KRRegistry::shared().remove(1);
    EXPECT_FALSE(KRRegistry::shared().exists(1));
    a->setOpenResult(kKRReturnError);
    EXPECT_FALSE(KRConnection::open(a, 0));
    KRRegistry::shared().setMatchingResult(kKRReturnError);
    EXPECT_EQ(KRRegistry::shared().matchingName("Other", found), kKRReturnError);
}

TEST_F(KernelTest, SyncDriverPulsesEveryPeriodOnTheRunLoopClock) {
    auto driver = KRTimestampSyncDriver::make(7);
    std::vector<std::int64_t> pulses;
    driver->setPulseHandler([&](std::uint64_t, std::int64_t count) { pulses.push_back(count); });
    auto c = KRConnection::open(driver, 0);
    ASSERT_TRUE(c);
    (*c)->setProperties(Dictionary{{"Timestamp Sync Period", Value(1000)}, {"Timestamp Sync Pulse Width", Value(20)},
                                   {"Timestamp Sync Count", Value(0)}});
    loop.advanceBy(2.5);
    EXPECT_EQ(pulses, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(driver->propertyForKey("Timestamp Sync Count"), Value(2));
    EXPECT_EQ(driver->propertyForKey("Last Timestamp Sync").integerValue(),
              static_cast<std::int64_t>(HIDClock::ticksToMilliseconds(HIDClock::now(), {})) - 500);
    (*c)->setProperties(Dictionary{{"Timestamp Sync Period", Value(0)}, {"Timestamp Sync Pulse Width", Value(0)}});
    loop.advanceBy(5);
    EXPECT_EQ(pulses.size(), 2u);
    EXPECT_FALSE(driver->isPulsing());
}

TEST(KernelTrace, CaptureSeesWhatIsEmittedWhileItLives) {
    KernelTrace::emit(1);
    {
        KernelTraceCapture capture;
        EXPECT_TRUE(KernelTrace::isEnabled());
        KernelTrace::emit(0x2B150084, 0xFF00, 0x11);
        ASSERT_EQ(capture.records().size(), 1u);
        EXPECT_EQ(capture.records()[0], (KernelTraceRecord{0x2B150084, {0xFF00, 0x11, 0, 0}}));
    }
    EXPECT_FALSE(KernelTrace::isEnabled());
}

}  // namespace
