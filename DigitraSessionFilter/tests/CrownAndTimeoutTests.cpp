// The two components that stand alone: the crown filter manager and the
// variable lift-off timeout.
#include "DigitraTestSupport.h"

#include "DGCrownFilterManager.h"
#include "DGVariableTimeout.h"

using namespace digitra;
using namespace digitra::testing;
using vorn::HIDTransducerType;
namespace F = vorn::HIDField;

namespace {

class CrownTest : public DigitraFixture {
protected:
    DGCrownFilterManager manager;
    ServiceRef screen = vorn::HIDEventService::make(
        1, vorn::Dictionary{{"PrimaryUsagePage", vorn::Value(0x0D)},
                            {"PrimaryUsage", vorn::Value(0x04)},
                            {"CrownFilterRect", vorn::Value(vorn::Dictionary{{"X1", vorn::Value(80)},
                                                                            {"X2", vorn::Value(100)},
                                                                            {"Y1", vorn::Value(25)},
                                                                            {"Y2", vorn::Value(75)}})}});
    ServiceRef crown = makeService(2, 0xFF0B, 0x01);
    ServiceRef buttons = makeService(3, 0x0B, 0x01);

    void registerAll() {
        for (auto& s : {screen, crown, buttons}) manager.registerService(s);
    }
    EventRef touchAt(double x, double y, int touching, std::int64_t mask, std::int64_t index = 1) {
        auto c = contact(nowTicks(), HIDTransducerType::Finger, index, touching);
        c->setDoubleValue(x, F::DigitizerX);
        c->setDoubleValue(y, F::DigitizerY);
        c->setIntegerValue(mask, F::DigitizerEventMask);
        return hand(nowTicks(), 1, {c});
    }
    void button(bool down) {
        manager.filterEvent(buttons, vorn::HIDEvent::keyboardEvent(nowTicks(), 0x0C, 0x40, down));
    }
};

TEST_F(CrownTest, WithAServiceMissing_EveryEventPasses) {
    manager.registerService(screen);
    manager.setAccumulatorForTesting(10);
    auto e = touchAt(0.9, 0.5, 1, 2);
    EXPECT_EQ(manager.filterEvent(screen, e), e);
}

TEST_F(CrownTest, TouchDownBesideTheTurningCrown_IsConsumedAtSixAndPassesAtFourNine) {
    registerAll();
    manager.setAccumulatorForTesting(6.0);
    EXPECT_EQ(manager.filterEvent(screen, touchAt(0.9, 0.5, 1, 2)), nullptr);
    DGCrownFilterManager second;
    for (auto& s : {screen, crown, buttons}) second.registerService(s);
    second.setAccumulatorForTesting(4.9);
    EXPECT_NE(second.filterEvent(screen, touchAt(0.9, 0.5, 1, 2, 2)), nullptr);
}

TEST_F(CrownTest, SwallowedContactThatChangesAgain_IsListedOnceAndTheCollectionStaysConsumed) {
    registerAll();
    manager.setAccumulatorForTesting(6.0);
    EXPECT_EQ(manager.filterEvent(screen, touchAt(0.9, 0.5, 1, 2)), nullptr);
    manager.setAccumulatorForTesting(6.0);
    // Already swallowed, and an onset again: one entry, so the whole collection goes.
    EXPECT_EQ(manager.filterEvent(screen, touchAt(0.9, 0.5, 1, 2)), nullptr);
}

TEST_F(CrownTest, ContactDownAtAButtonPress_IsCancelledAtItsNextEvent) {
    registerAll();
    manager.filterEvent(screen, touchAt(0.2, 0.2, 1, 2));
    advance(1);
    button(true);
    auto e = manager.filterEvent(screen, touchAt(0.2, 0.2, 1, 4));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->children()[0]->integerValueForField(F::DigitizerTouch), 0);
    EXPECT_EQ(e->children()[0]->integerValueForField(F::DigitizerEventMask) & 0x83, 0x83);
    EXPECT_EQ(e->integerValueForField(F::DigitizerEventMask) & 0x83, 0x83);  // the only contact: the collection too
}

TEST_F(CrownTest, TouchDownAfterTheButtonTimeout_IsNotConsumed_AndAReleaseStartsANewWindow) {
    registerAll();
    button(true);
    advance(0.6);
    EXPECT_NE(manager.filterEvent(screen, touchAt(0.2, 0.2, 1, 2)), nullptr);
    button(false);
    button(true);
    EXPECT_EQ(manager.filterEvent(screen, touchAt(0.3, 0.3, 1, 2, 2)), nullptr);
}

TEST(VariableTimeout, TimeoutsOfTheForceModel) {
    DGVariableTimeout fresh;
    EXPECT_EQ(fresh.getTimeoutMs(), 3334u);
    EXPECT_NEAR(fresh.calc_timeout(0), 3.3348, 1e-3);

    DGVariableTimeout hard;
    hard.addPressure(60);
    EXPECT_EQ(hard.getTimeoutMs(), 0u);

    DGVariableTimeout light;
    light.addPressure(59);
    EXPECT_EQ(light.getTimeoutMs(), 36u);

    double pOne = 0, pAll = 0;
    DGVariableTimeout::History same{4, 4};
    fresh.model_trustworthiness(same, {}, 10, pOne, pAll);
    EXPECT_DOUBLE_EQ(pOne, 0.5);
}

}  // namespace
