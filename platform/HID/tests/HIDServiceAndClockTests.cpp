#include "HID/HIDClock.h"
#include "HID/HIDEventService.h"
#include "HID/HIDPlugin.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorn;

TEST(HIDEventService, ConformsToListedPairsAndThePrimaryUsage) {
    auto service = HIDEventService::make(
        0x10, {{"DeviceUsagePairs", Value(Array{makeUsagePair(13, 5), makeUsagePair(1, 6)})},
               {"PrimaryUsagePage", Value(13)},
               {"PrimaryUsage", Value(34)}});
    EXPECT_TRUE(service->conformsToUsagePage(13, 5));
    EXPECT_TRUE(service->conformsToUsagePage(1, 6));
    EXPECT_TRUE(service->conformsToUsagePage(13, 34));
    EXPECT_FALSE(service->conformsToUsagePage(13, 12));
    EXPECT_FALSE(service->conformsToUsagePage(6, 1));

    EXPECT_TRUE(service->propertyForKey("Missing").isNull());
    EXPECT_TRUE(service->setProperty(Value("Trackpad"), "DeviceTypeHint"));
    EXPECT_EQ(service->propertyForKey("DeviceTypeHint"), Value("Trackpad"));
}

TEST(HIDClock, TickConversionsTruncateAndNeverOverflow) {
    const HIDTimebase odd{125, 3};
    EXPECT_EQ(HIDClock::ticksToNanoseconds(3, odd), 125u);
    EXPECT_EQ(HIDClock::ticksToMilliseconds(24000, odd), 1u);  // 1,000,000 ns exactly
    EXPECT_EQ(HIDClock::ticksToMilliseconds(23999, odd), 0u);
    EXPECT_EQ(HIDClock::ticksToMicroseconds(8000000, {}), 8000u);
    EXPECT_EQ(HIDClock::nanosecondsToTicks(125, odd), 3u);
    const auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(HIDClock::ticksToNanoseconds(max, {1000, 1}), max);
    EXPECT_EQ(HIDClock::ticksToMilliseconds(max, {1, 1}), max / 1000000);
}

TEST(HIDClock, FollowsAnInjectedManualClock) {
    auto clock = std::make_shared<ManualClock>(2.0);
    HIDClock::setClockForTesting(clock, {125, 3});
    EXPECT_EQ(HIDClock::timebase(), (HIDTimebase{125, 3}));
    EXPECT_EQ(HIDClock::now(), 48000000u);  // 2 s in ticks of 125/3 ns
    clock->advance(0.001);
    EXPECT_EQ(HIDClock::now(), 48024000u);
    HIDClock::resetForTesting();
    EXPECT_EQ(HIDClock::timebase(), (HIDTimebase{1, 1}));
    EXPECT_GT(HIDClock::now(), 0u);
}

TEST(HIDPlugin, MissingFileIsALoadError) {
    auto plugin = HIDPlugin::load("/nonexistent/NoSuchFilter.so");
    ASSERT_FALSE(plugin);
    EXPECT_TRUE(plugin.error().is(kHIDPluginErrorDomain, HIDPlugin::LoadFailed));
}
