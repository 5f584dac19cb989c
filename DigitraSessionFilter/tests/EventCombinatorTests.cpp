// The pressure combinator on the manual clock: clock sync and its wrap, the
// latency window, pressure for a contact's time (hold, extrapolation,
// interpolation, lift-offs), and corrected copies sent through the touch
// controller's service.
#include "DigitraTestSupport.h"

#include "DGEventCombinator.h"
#include "DGEventPredicates.h"
#include "DGHIDServicePair.h"

#include "Log/Log.h"

using namespace digitra;
using namespace digitra::testing;
using vorn::HIDTransducerType;
namespace F = vorn::HIDField;

namespace {

class EventCombinatorTest : public DigitraFixture {
protected:
    QueueRef managerQueue = vorn::DispatchQueue::makeSerial("test.manager");
    ServiceRef touchRaw = touchService(0x100);
    std::shared_ptr<DGHIDTouchService> touch = DGHIDTouchService::make(touchRaw, managerQueue, nullptr);
    std::shared_ptr<DGHIDLumbrelService> lumbrel = DGHIDLumbrelService::make(stylusService(0x200), managerQueue, nullptr);
    std::shared_ptr<DGHIDServicePair> pair = DGHIDServicePair::pairWithTouchService(touch, lumbrel);
    std::shared_ptr<vorn::KRTimestampSyncDriver> driver = syncDriver(0x300);
    std::unique_ptr<DGEventCombinator> combinator;
    std::vector<EventRef> outputs;
    std::mutex outputMutex;

    void SetUp() override {
        touchRaw->setOutputEventHandler([this](EventRef e) {
            std::lock_guard lock(outputMutex);
            outputs.push_back(e->copy());
        });
        combinator = std::make_unique<DGEventCombinator>(pair, nullptr, driver, 1000);
        combinator->setPressureMin(0);
        combinator->setPressureMax(4000);
        combinator->setPressureUnit(1.0f);
    }
    std::vector<EventRef> sent() {
        settle();
        std::lock_guard lock(outputMutex);
        return outputs;
    }

    static std::uint64_t usToTicks(std::uint64_t us) { return us * 1000; }
    std::uint64_t nowUs() const { return nowMicrosec(); }
    // A synced pressure report (0x88) of host time `us` and pressure `p`.
    EventRef synced(std::uint64_t us, double p) {
        std::vector<std::uint8_t> b(17, 0);
        b[0] = 0x88;
        for (int i = 0; i < 8; ++i) b[5 + i] = static_cast<std::uint8_t>(us >> (8 * i));
        const auto raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(p * 1000));
        for (int i = 0; i < 4; ++i) b[13 + i] = static_cast<std::uint8_t>(raw >> (8 * i));
        return vendor(0x200, 0xFF00, 0x11, b, usToTicks(us));
    }
    // A hand with one stylus contact at host time `us`.
    EventRef stylusAt(std::uint64_t us, int touching, std::int64_t identity = 7) {
        return hand(usToTicks(us), 0x100, {contact(usToTicks(us), HIDTransducerType::Stylus, 1, touching, identity)});
    }
    EventRef run(EventRef e) { return combinator->filter(touchRaw, std::move(e)); }
    static double pressureOf(const EventRef& h) {
        return findStylusContact(h.get())->doubleValueForField(F::DigitizerPressure);
    }
    static std::int64_t field(const EventRef& h, vorn::HIDEventField f) {
        return findStylusContact(h.get())->integerValueForField(f);
    }
    void setSync(std::uint64_t hostMs, std::int64_t count, std::uint32_t linkTicks) {
        vorn::Dictionary p{{"Timestamp Sync Count", vorn::Value(count)}};
        driver->setConnectionProperties(p);  // stops nothing: period stays 0
        driver->setProperty(vorn::Value(static_cast<std::int64_t>(hostMs)), "Last Timestamp Sync");
        driver->setProperty(vorn::Value(count), "Timestamp Sync Count");
        std::vector<std::uint8_t> b{0x77, static_cast<std::uint8_t>(linkTicks), static_cast<std::uint8_t>(linkTicks >> 8),
                                    static_cast<std::uint8_t>(linkTicks >> 16), 0, 0, 0, 0, 0};
        EXPECT_EQ(run(vendor(0x200, 0xFF00, 0x11, b)), nullptr);
    }
    EventRef pressure86(std::uint32_t linkTicks, std::int16_t raw) {
        std::vector<std::uint8_t> b(14, 0);
        b[0] = 0x86;
        b[1] = 3;
        b[3] = 4;
        b[4] = static_cast<std::uint8_t>(raw);
        b[5] = static_cast<std::uint8_t>(raw >> 8);
        b[6] = static_cast<std::uint8_t>(linkTicks);
        b[7] = static_cast<std::uint8_t>(linkTicks >> 8);
        b[8] = static_cast<std::uint8_t>(linkTicks >> 16);
        return vendor(0x200, 0xFF00, 0x11, b);
    }
};

TEST_F(EventCombinatorTest, TimestampDifference_CrossesTheWrapBothWays) {
    constexpr std::uint64_t thr = 2000000, comp = DGEventCombinator::kCompensation;
    EXPECT_EQ(DGEventCombinator::calculateTimestampDifference(5242879687, 5000, thr, comp), 5312);
    EXPECT_EQ(DGEventCombinator::calculateTimestampDifference(5000, 5242879687, thr, comp), -5312);
    EXPECT_EQ(DGEventCombinator::calculateTimestampDifference(1000, 1500, thr, comp), 500);
    EXPECT_EQ(DGEventCombinator::calculateTimestampDifference(1000, 3000000000, thr, comp), 0);  // a jump, not a wrap
    EXPECT_EQ(DGEventCombinator::calculateTimestampDifference(comp + 1, 0, thr, comp), 0);
}

TEST_F(EventCombinatorTest, ClockSync_CountsMustFollowAndOneAlwaysResynchronises) {
    setSync(1000, 1, 100);
    EXPECT_EQ(combinator->syncCount(), 1u);
    setSync(2000, 2, 3300);
    EXPECT_EQ(combinator->syncHostTime(), 2000000u);
    setSync(3000, 5, 6500);  // skips: rejected, takes only the count
    EXPECT_EQ(combinator->syncHostTime(), 2000000u);
    EXPECT_EQ(combinator->syncCount(), 5u);
    EXPECT_GE(traces.count(0x2B1500A0), 1u);
    setSync(4000, 1, 9700);
    EXPECT_EQ(combinator->syncHostTime(), 4000000u);
}

TEST_F(EventCombinatorTest, ClockReportWithoutDriver_LogsAndChangesNothing) {
    vorn::LogCapture log;
    DGEventCombinator lone(pair, nullptr, nullptr, 1000);
    std::vector<std::uint8_t> b{0x77, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(lone.filter(touchRaw, vendor(0x200, 0xFF00, 0x11, b)), nullptr);
    EXPECT_TRUE(log.contains("No timestamp sync driver exists."));
    EXPECT_EQ(lone.syncCount(), 0u);
}

TEST_F(EventCombinatorTest, LatencyWindow_AcceptsUpTo3msAheadAndOnePeriodBehind) {
    const std::uint64_t nowMs = nowUs() / 1000;
    // The link clock at the sync equals host µs / 312.5 ticks.
    const auto linkAt = [&](std::uint64_t us) { return static_cast<std::uint32_t>(us * 1000 / 312500); };
    setSync(nowMs, 1, linkAt(nowMs * 1000));
    const std::uint64_t base = nowMs * 1000;
    struct Case {
        std::int64_t offsetUs;
        bool accepted;
    };
    // Offsets that are whole link ticks (312.5 µs), so the conversion is exact.
    for (Case c : {Case{3125, false}, Case{2500, true}, Case{-1000000 + 625, true}, Case{-1000000 - 3125, false}}) {
        DGEventCombinator::PressureReport report;
        auto e = pressure86(linkAt(base + static_cast<std::uint64_t>(c.offsetUs)), 100);
        report.bytes = e->vendorDefinedData();
        EXPECT_EQ(combinator->applyTimestampOffset(report) != 0, c.accepted) << c.offsetUs;
    }
}

TEST_F(EventCombinatorTest, PressureReportsOfTheWrongLength_AreConsumedWithoutEffect) {
    for (std::size_t n : {13u, 15u}) {
        std::vector<std::uint8_t> b(n, 0);
        b[0] = 0x86;
        EXPECT_EQ(run(vendor(0x200, 0xFF00, 0x11, b)), nullptr);
    }
    std::vector<std::uint8_t> b(16, 0);
    b[0] = 0x88;
    EXPECT_EQ(run(vendor(0x200, 0xFF00, 0x11, b)), nullptr);
    EXPECT_EQ(combinator->queuedPressures(), 0u);
}

TEST_F(EventCombinatorTest, BeforeAnyBounds_EverySampleIsStoredAsZero) {
    DGEventCombinator fresh(pair, nullptr, driver, 1000);
    fresh.filter(touchRaw, synced(nowUs(), 250));
    EXPECT_EQ(fresh.lastPressure().pressure, 0.0f);
}

TEST_F(EventCombinatorTest, FirstContactsGetTheDefaultUntilASampleConfirmsThem) {
    const std::uint64_t t0 = nowUs();
    EXPECT_EQ(combinator->queuedLiftOffs(), 1u);  // the time-0 lift-off of flush
    auto first = run(stylusAt(t0, 1));
    EXPECT_FLOAT_EQ(pressureOf(first), 40.0f);
    EXPECT_EQ(field(first, F::DigitizerWillUpdateMask), 0x400);
    EXPECT_EQ(field(first, F::DigitizerEstimatedMask), 0x400);
    EXPECT_EQ(combinator->queuedTouches(), 1u);
    run(synced(t0 + 500, 300));
    EXPECT_EQ(combinator->queuedLiftOffs(), 0u);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(field(out[0], F::DigitizerDidUpdateMask), 0x400);
    EXPECT_FLOAT_EQ(pressureOf(out[0]), 300.0f);  // first real value after the lift-off
    EXPECT_EQ(out[0]->integerValueForField(F::DigitizerDidUpdateMask), 0x400);  // the collection's OR
    EXPECT_EQ(combinator->mappedSequenceNumbers(), 0u);
}

TEST_F(EventCombinatorTest, ContactAtOrBeforeTheLastSample_IsRealAndNotQueued) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    run(synced(t0 + 2000, 200));
    // While the time-0 lift-off is queued the first sample at or after the contact is taken...
    auto e = run(stylusAt(t0 + 1000, 1));
    EXPECT_FLOAT_EQ(pressureOf(e), 200.0f);
    EXPECT_EQ(combinator->queuedLiftOffs(), 0u);
    // ...and once it is gone, the two samples around the contact are interpolated.
    auto f = run(stylusAt(t0 + 1500, 1));
    EXPECT_FLOAT_EQ(pressureOf(f), 175.0f);
    EXPECT_EQ(field(f, F::DigitizerWillUpdateMask), 0);
    EXPECT_EQ(combinator->queuedTouches(), 0u);
}

TEST_F(EventCombinatorTest, ContactLongAfterTheLastSample_HoldsTheLastSentValue) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    run(stylusAt(t0, 1));
    auto late = run(stylusAt(t0 + 100001, 1));
    EXPECT_FLOAT_EQ(pressureOf(late), 100.0f);
    EXPECT_EQ(combinator->lastSentPressure().timestamp, t0 + 100001);
}

TEST_F(EventCombinatorTest, ExtrapolatedEstimatesFarApart_AreAveraged) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    run(synced(t0 + 1000, 110));
    run(stylusAt(t0 + 1000, 1));         // last sent 110 at t0+1000
    run(synced(t0 + 2000, 300));         // a jump: the rate is capped at 0.001/µs
    auto e = run(stylusAt(t0 + 3000, 1));
    // e1 = 300 + 0.001*1000 = 301, e2 = 110 + 0.001*2000 = 112: more than 5 apart.
    EXPECT_NEAR(pressureOf(e), (301.0 + 112.0) / 2, 0.01);
}

TEST_F(EventCombinatorTest, FiftySevenPredictionsWithoutASample_SendTheOldestEstimated) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    for (int i = 1; i <= 57; ++i) run(stylusAt(t0 + static_cast<std::uint64_t>(i) * 100, 1));
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(field(out[0], F::DigitizerEstimatedMask) & 0x400, 0x400);
    EXPECT_EQ(combinator->queuedTouches(), 56u);
}

TEST_F(EventCombinatorTest, ContactEndingBetweenTwoSamples_IsInterpolatedTowardZeroAtTheLiftOff) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    run(stylusAt(t0, 1));         // real pressure; takes the time-0 lift-off away
    run(stylusAt(t0 + 500, 1));   // queued, predicted
    run(stylusAt(t0 + 1000, 0));  // lift-off queued at t0+1000
    run(synced(t0 + 2000, 50));
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    // 100 + (0 - 100) / 1000 * 500 = 50, not estimated.
    EXPECT_NEAR(pressureOf(out[0]), 50.0, 0.01);
    EXPECT_EQ(field(out[0], F::DigitizerEstimatedMask) & 0x400, 0);
}

TEST_F(EventCombinatorTest, StylusContactOtherThanIdentitySeven_IsLeftAlone) {
    const std::uint64_t t0 = nowUs();
    auto e = run(stylusAt(t0, 1, 3));
    EXPECT_EQ(field(e, F::DigitizerWillUpdateMask), 0);
    EXPECT_EQ(combinator->queuedTouches(), 0u);
}

TEST_F(EventCombinatorTest, CorrectedCopy_FindsTheStylusWhenAFingerComesFirst) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    auto finger = contact(usToTicks(t0 + 500), HIDTransducerType::Finger, 2, 1, 3);
    auto pen = contact(usToTicks(t0 + 500), HIDTransducerType::Stylus, 1, 1);
    run(hand(usToTicks(t0 + 500), 0x100, {finger, pen}));
    run(synced(t0 + 1000, 200));
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->children()[0]->integerValueForField(F::DigitizerDidUpdateMask), 0);
    EXPECT_EQ(out[0]->children()[1]->integerValueForField(F::DigitizerDidUpdateMask), 0x400);
    // The time-0 lift-off was passed: the new contact takes the real value.
    EXPECT_NEAR(out[0]->children()[1]->doubleValueForField(F::DigitizerPressure), 200.0, 0.01);
}

TEST_F(EventCombinatorTest, Flush_SendsEveryQueuedTouchAtOnceAndQueuesATimeZeroLiftOff) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    run(stylusAt(t0 + 100, 1));
    run(stylusAt(t0 + 200, 1));
    combinator->flush();
    std::lock_guard lock(outputMutex);
    EXPECT_EQ(outputs.size(), 2u);  // sent inline: nothing waits on a queue at teardown
    EXPECT_EQ(combinator->queuedLiftOffs(), 1u);
    EXPECT_EQ(combinator->queuedPressures(), 0u);
}

TEST_F(EventCombinatorTest, EightQueuedTouchesPerSample_AreAllCorrectedRoundAfterRound) {
    const std::uint64_t t0 = nowUs();
    run(synced(t0, 100));
    for (std::uint64_t round = 0; round < 3; ++round) {
        for (std::uint64_t i = 0; i < 8; ++i) run(stylusAt(t0 + 1000 * round + 100 * i + 1, 1));
        run(synced(t0 + 1000 * round + 999, 120));
    }
    EXPECT_EQ(sent().size(), 24u);
    EXPECT_EQ(combinator->queuedTouches(), 0u);
    EXPECT_EQ(combinator->mappedSequenceNumbers(), 0u);
}

}  // namespace
