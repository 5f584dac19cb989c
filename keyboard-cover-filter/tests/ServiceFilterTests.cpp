#include "FendletServiceFilter.h"
#include "FendletTestSupport.h"

#include "Foundation/DispatchQueue.h"
#include "HID/HIDPlugin.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace fendlet;
using namespace fendlet::testing;
using vorn::Array;
using vorn::Dictionary;
using vorn::HIDEvent;
using vorn::HIDEventService;
using vorn::Value;

namespace {

Value pairs(std::initializer_list<std::pair<int, int>> list) {
    Array a;
    for (auto [page, usage] : list) a.push_back(vorn::makeUsagePair(page, usage));
    return Value(std::move(a));
}

Value dimensions(Value width, Value height) {
    Dictionary d;
    if (!width.isNull()) d.set("Width", std::move(width));
    if (!height.isNull()) d.set("Height", std::move(height));
    return Value(std::move(d));
}

std::shared_ptr<HIDEventService> cover() {
    return HIDEventService::make(0x42, {{"DeviceUsagePairs", pairs({{13, 5}, {13, 34}, {1, 6}})},
                                        {"SurfaceDimensions", dimensions(Value(100 << 16), Value(50 << 16))}});
}

// A service whose keyboard switch refuses writes.
class RefusingService : public HIDEventService {
public:
    using HIDEventService::HIDEventService;
    bool setProperty(Value value, const std::string& key) override {
        if (key == "KeyboardEnabled") return false;
        return HIDEventService::setProperty(std::move(value), key);
    }
};

class RecordingDispatcher : public vorn::HIDEventDispatcher {
public:
    void dispatchEvent(std::shared_ptr<HIDEvent> event) override { events.push_back(std::move(event)); }
    std::vector<std::shared_ptr<HIDEvent>> events;
};

}  // namespace

TEST(FendletServiceFilter, MatchesTouchPadFingerAndKeyboardOnly) {
    struct Case {
        Value pairs;
        bool matches;
    } cases[] = {
        {pairs({{13, 5}, {13, 34}, {1, 6}}), true},
        {pairs({{13, 5}, {1, 6}}), false},
        {pairs({{13, 34}, {1, 6}}), false},
        {pairs({{13, 5}, {13, 34}}), false},
    };
    for (const Case& c : cases) {
        auto service = HIDEventService::make(1, {{"DeviceUsagePairs", c.pairs}});
        std::int64_t score = 7;
        EXPECT_EQ(FendletServiceFilter::matchService(service, {}, &score), c.matches) << c.pairs.description();
        EXPECT_EQ(score, c.matches ? 500 : 7) << c.pairs.description();
    }
}

TEST(FendletServiceFilter, CreationMakesTheServiceATrackpad) {
    auto service = cover();
    auto filter = FendletServiceFilter::make(service);
    ASSERT_TRUE(filter);
    EXPECT_EQ(service->propertyForKey("DeviceUsagePairs"), pairs({{13, 5}, {13, 34}, {1, 6}, {13, 12}, {1, 2}}));
    EXPECT_EQ(service->propertyForKey("PrimaryUsagePage"), Value(13));
    EXPECT_EQ(service->propertyForKey("PrimaryUsage"), Value(12));
    EXPECT_EQ(service->propertyForKey("DeviceTypeHint"), Value("Trackpad"));
    EXPECT_EQ(service->propertyForKey("SupportedGestures"),
              Value(Array{Value("Scroll"), Value("Scale"), Value("Rotate"), Value("Translate")}));
    EXPECT_EQ(service->propertyForKey("NeedsHostState"), Value(true));
    EXPECT_FLOAT_EQ(filter->surfaceWidth_mm(), 100);
    EXPECT_FLOAT_EQ(filter->surfaceHeight_mm(), 50);
    EXPECT_EQ(filter->parser()->pathStates().getParserPath(1)->surfaceDimensions(), (HIDPoint{1000, 500}));
    EXPECT_EQ(filter->description(), "FendletServiceFilter");
}

TEST(FendletServiceFilter, AServiceThatIsAlreadyAMultiTouchDigitizerKeepsItsUsages) {
    auto service = HIDEventService::make(1, {{"DeviceUsagePairs", pairs({{13, 5}, {13, 12}})},
                                             {"PrimaryUsagePage", Value(13)},
                                             {"PrimaryUsage", Value(5)},
                                             {"SurfaceDimensions", dimensions(Value(1 << 16), Value(1 << 16))}});
    ASSERT_TRUE(FendletServiceFilter::make(service));
    EXPECT_EQ(service->propertyForKey("DeviceUsagePairs"), pairs({{13, 5}, {13, 12}}));
    EXPECT_EQ(service->propertyForKey("PrimaryUsage"), Value(5));
    EXPECT_EQ(service->propertyForKey("DeviceTypeHint"), Value("Trackpad"));
}

TEST(FendletServiceFilter, SurfaceDimensionsInFixedPoint) {
    struct Case {
        Value width;
        float expected;  // NaN: unset
    } cases[] = {
        {Value(100 << 16), 100},
        {Value(static_cast<long long>(std::numeric_limits<std::int32_t>::min())), std::nanf("")},
        {Value(), 0},
        {Value(3 << 15), 1.5f},
    };
    for (const Case& c : cases) {
        auto service = HIDEventService::make(1, {{"SurfaceDimensions", dimensions(c.width, Value(50 << 16))}});
        auto filter = FendletServiceFilter::make(service);
        ASSERT_TRUE(filter);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(filter->surfaceWidth_mm()));
        } else {
            EXPECT_FLOAT_EQ(filter->surfaceWidth_mm(), c.expected);
        }
    }
}

TEST(FendletServiceFilter, NoFilterWithoutSurfaceDimensionsButThePropertiesAreRewritten) {
    vorn::LogCapture capture;
    auto service = HIDEventService::make(1, {{"DeviceUsagePairs", pairs({{13, 5}})}});
    EXPECT_FALSE(FendletServiceFilter::make(service));
    EXPECT_EQ(service->propertyForKey("DeviceTypeHint"), Value("Trackpad"));
    EXPECT_TRUE(capture.contains(
        "-[FendletServiceFilter initWithService:] I don't know the physical dimensions of this trackpad"));
    auto bare = HIDEventService::make(2);
    FendletServiceFilter::make(bare);
    EXPECT_EQ(bare->propertyForKey("DeviceUsagePairs"), pairs({{13, 12}, {1, 2}}));
}

TEST(FendletServiceFilter, ClickSettingsAcceptOnlyAChangedNumber) {
    auto filter = FendletServiceFilter::make(cover());
    struct Step {
        const char* key;
        Value value;
        bool accepted;
        bool after;
    } steps[] = {
        {"TapToClickEnabled", Value(false), false, false}, {"TapToClickEnabled", Value("yes"), false, false},
        {"TapToClickEnabled", Value(true), true, true},    {"TapToClickEnabled", Value(1), false, true},
        {"TwoFingersSecondaryClickEnabled", Value(1), true, true},
        {"Unknown", Value(true), false, false},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(filter->setProperty(s.value, s.key, nullptr), s.accepted) << s.key << " " << s.value.description();
        if (std::string(s.key) != "Unknown") {
            EXPECT_EQ(filter->propertyForKey(s.key, nullptr), Value(s.after)) << s.key;
        }
    }
    EXPECT_TRUE(filter->propertyForKey("Unknown", nullptr).isNull());
    EXPECT_TRUE(filter->parser()->tapToClickEnabled());
    EXPECT_TRUE(filter->parser()->twoFingersSecondaryClickEnabled());
}

TEST(FendletServiceFilter, HostStateReachesTheService) {
    struct Case {
        Value state;
        bool answer;
        Value screen, keyboard;
    } cases[] = {
        {Value(Dictionary{}), true, Value(false), Value(true)},
        {Value(Dictionary{{"ScreenOn", Value(true)}, {"DigitizerSurfaceCovered", Value(true)}}), true, Value(true),
         Value(false)},
        {Value(Dictionary{{"ScreenOn", Value("on")}, {"DigitizerSurfaceCovered", Value(0)}}), true, Value(false),
         Value(true)},
        {Value("not a dictionary"), false, Value(), Value()},
    };
    for (const Case& c : cases) {
        auto service = cover();
        auto filter = FendletServiceFilter::make(service);
        EXPECT_EQ(filter->setProperty(c.state, "HostStateNotification", nullptr), c.answer) << c.state.description();
        EXPECT_EQ(service->propertyForKey("DigitizerSurfaceSwitch"), c.screen) << c.state.description();
        EXPECT_EQ(service->propertyForKey("KeyboardEnabled"), c.keyboard) << c.state.description();
        EXPECT_TRUE(filter->propertyForKey("HostStateNotification", nullptr).isNull());
    }
    auto refusing = std::make_shared<RefusingService>(
        1, Dictionary{{"SurfaceDimensions", dimensions(Value(1 << 16), Value(1 << 16))}});
    auto filter = FendletServiceFilter::make(refusing);
    EXPECT_FALSE(filter->setProperty(Value(Dictionary{}), "HostStateNotification", nullptr));
    EXPECT_EQ(refusing->propertyForKey("DigitizerSurfaceSwitch"), Value(false));
}

TEST(FendletServiceFilter, AccelerationSettingsAreServedFirst) {
    Dictionary info{{"Acceleration", Value(Dictionary{{"TapToClickEnabled", Value("from the bundle")},
                                                      {"HIDPointerAcceleration", Value(0.5)}})}};
    auto filter = FendletServiceFilter::make(cover(), info);
    EXPECT_EQ(filter->propertyForKey("TapToClickEnabled", nullptr), Value("from the bundle"));
    EXPECT_EQ(filter->propertyForKey("HIDPointerAcceleration", nullptr), Value(0.5));
    EXPECT_FALSE(filter->setProperty(Value(0.7), "HIDPointerAcceleration", nullptr));
    EXPECT_FALSE(FendletServiceFilter::make(cover())->accelSettings().empty());
}

TEST(FendletServiceFilter, DebugPropertyAndTheLifeCycle) {
    auto filter = FendletServiceFilter::make(cover());
    auto queue = vorn::DispatchQueue::makeSerial("com.quorvin.test.fendlet");
    int cancelled = 0;
    filter->setDispatchQueue(queue);
    filter->setCancelHandler([&] { ++cancelled; });
    filter->activate();
    Value expected(Dictionary{
        {"FilterName", Value("FendletServiceFilter")},
        {"cancelHandler", Value(true)},
        {"dispatchQueue", Value(true)},
        {"activated", Value(true)},
        {"clientAdded", Value(false)},
        {"settings", Value(Dictionary{{"TapToClickEnabled", Value(false)},
                                      {"TwoFingersSecondaryClickEnabled", Value(false)}})},
    });
    EXPECT_EQ(filter->propertyForKey("ServiceFilterDebug", nullptr), expected);
    EXPECT_FALSE(filter->setProperty(Value(Dictionary{}), "ServiceFilterDebug", nullptr));

    auto client = vorn::HIDConnection::make("test", 1);
    filter->clientNotification(client, true);
    EXPECT_EQ(filter->client(), client);
    filter->clientNotification(client, false);
    EXPECT_EQ(filter->client(), nullptr);

    std::weak_ptr<FendletServiceFilter> weak = filter;
    filter->cancel();
    filter->cancel();
    filter.reset();
    queue->drain();  // the queued block kept the filter alive until it ran
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(weak.expired());
}

TEST(FendletServiceFilter, OtherEventsPassUnchanged) {
    auto filter = FendletServiceFilter::make(cover());
    auto keyboard = HIDEvent::make(vorn::HIDEventType::Keyboard, 1);
    EXPECT_EQ(filter->filterEvent(keyboard), keyboard);
    EXPECT_EQ(filter->filterEventMatching({}, keyboard, nullptr), keyboard);
    EXPECT_EQ(filter->filterEvent(nullptr), nullptr);
}

TEST(FendletServiceFilter, BadContactIsSkippedAndTheFrameGoesOn) {
    // A finger presses the surface button; a second contact carries an index
    // with no slot in every frame. The press and the release come in their own
    // frames, the pointer follows the finger, and the bad contact is logged
    // once for the touch sequence.
    vorn::LogCapture capture(vorn::LogLevel::Error);
    auto filter = FendletServiceFilter::make(cover());
    std::vector<int> buttons;
    float dx = 0;
    const auto feed = [&](std::uint64_t t, float x, int button, bool touching = true) {
        auto out = filter->filterEvent(frame(t, {{0, x, 300, touching}, {14, 600, 200}}, button, 2));
        ASSERT_TRUE(out);
        dx += static_cast<float>(out->doubleValueForField(vorn::HIDField::PointerX));
        for (const auto& b : childrenOfType(*out, vorn::HIDEventType::Button))
            buttons.push_back(static_cast<int>(b->integerValueForField(vorn::HIDField::ButtonMask)));
    };
    std::uint64_t t = kMs;
    for (int i = 0; i < 10; ++i, t += 8 * kMs) feed(t, 400 + 10.0f * i, 0);
    EXPECT_NE(dx, 0) << "the good finger moves the pointer";
    feed(t, 500, 1), t += 8 * kMs;
    feed(t, 500, 1), t += 8 * kMs;
    feed(t, 500, 0), t += 8 * kMs;
    feed(t, 500, 0), t += 8 * kMs;
    EXPECT_EQ(buttons, (std::vector<int>{1, 0})) << "pressed and released in the frames that bring them";
    const auto lines = [&] {
        int n = 0;
        for (const auto& m : capture.messages()) n += m.find("Skipping a contact") != std::string::npos;
        return n;
    };
    EXPECT_EQ(lines(), 1);
    EXPECT_TRUE(capture.containsSubstring("a contact index outside 0 to 13 (14)"));
    EXPECT_EQ(filter->parser()->refusedContacts(), 14u);

    feed(t, 500, 0, false), t += 8 * kMs;  // the finger lifts: the touch sequence ends
    filter->filterEvent(frame(t, {}, 0, 2)), t += 8 * kMs;
    feed(t, 500, 0);
    EXPECT_EQ(lines(), 2) << "a new touch sequence logs again";
}

TEST(FendletServiceFilter, TapIsDispatchedOnlyWhileADispatcherLives) {
    auto filter = FendletServiceFilter::make(cover());
    filter->setProperty(Value(true), "TapToClickEnabled", nullptr);
    auto tap = [&](std::uint64_t t0) {
        filter->filterEvent(frame(t0, {}));
        for (int i = 0; i < 10; ++i) filter->filterEvent(frame(t0 + (i + 1) * 8 * kMs, {{0, 500, 200}}, 0, i ? 0 : 3));
        return filter->filterEvent(frame(t0 + 88 * kMs, {{0, 500, 200, false}}, 0, 3));
    };
    auto dispatcher = std::make_shared<RecordingDispatcher>();
    filter->setEventDispatcher(dispatcher);
    auto out = tap(1000 * kMs);
    ASSERT_EQ(dispatcher->events.size(), 1u);
    ASSERT_TRUE(out);
    EXPECT_EQ(childrenOfType(*out, vorn::HIDEventType::Button).size(), 1u);

    dispatcher.reset();  // held weakly: the next press goes nowhere, without harm
    auto again = tap(2000 * kMs);
    ASSERT_TRUE(again);
    EXPECT_EQ(filter->dispatcher(), nullptr);
}

TEST(FendletServiceFilter, ThePluginIsLoadedThroughItsFactory) {
    auto plugin = vorn::HIDPlugin::load(FENDLET_PLUGIN_PATH);
    ASSERT_TRUE(plugin) << plugin.error().description();
    auto filterClass = (*plugin)->serviceFilterClass("FendletServiceFilter");
    ASSERT_TRUE(filterClass) << filterClass.error().description();
    EXPECT_STREQ((*filterClass)->principalClass, "FendletServiceFilter");
    auto version = static_cast<const double*>((*plugin)->symbol("FendletServiceFilterVersionNumber"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(*version, 19.0);
    EXPECT_NE((*plugin)->symbol("FendletServiceFilterVersionString"), nullptr);

    auto service = cover();
    std::int64_t score = 0;
    EXPECT_TRUE((*filterClass)->matchService(service, {}, &score));
    EXPECT_EQ(score, 500);
    auto filter = (*filterClass)->create(service);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->description(), "FendletServiceFilter");
    EXPECT_FALSE((*filterClass)->create(HIDEventService::make(9)));

    auto wrong = (*plugin)->serviceFilterClass("SomeOtherFilter");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().code, vorn::HIDPlugin::MissingSymbol);
    // The C entry points, called as a host would.
    using LogHandle = const vorn::Logger* (*)();
    auto general = reinterpret_cast<LogHandle>((*plugin)->symbol("LoggingServiceFilter"));
    auto verbose = reinterpret_cast<LogHandle>((*plugin)->symbol("LoggingServiceFilterVerbose"));
    ASSERT_TRUE(general && verbose);
    EXPECT_EQ(general(), general()) << "one handle, made once";
    EXPECT_NE(general(), verbose());
    auto internal = reinterpret_cast<bool (*)()>((*plugin)->symbol("_isInternalBuild"));
    ASSERT_TRUE(internal);
    EXPECT_FALSE(internal()) << "no device-capability query in this process";
    using Cosines = std::size_t (*)(const HIDPoint*, std::size_t, float*, std::size_t);
    auto cosines = reinterpret_cast<Cosines>((*plugin)->symbol("getCosineThetas"));
    ASSERT_TRUE(cosines);
    const HIDPoint velocities[3] = {{1, 0}, {0, 2}, {-3, 0}};
    float out[3] = {};
    ASSERT_EQ(cosines(velocities, 3, out, 3), 3u);
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[1], -1);
    EXPECT_FLOAT_EQ(out[2], 0);
    EXPECT_EQ(cosines(velocities, 3, out, 1), 1u) << "never past the caller's array";
    EXPECT_EQ((*plugin)->symbol("_ZN7fendlet20FendletServiceFilter4makeERKSt10shared_ptrIN4vorn15HIDEventServiceEE"), nullptr);
}
