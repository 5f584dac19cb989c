// The tip state machine on the manual clock, through a pair made by the
// stylus manager: Tip State 2 on touch, Tip State 1 one lift-off timeout
// after the lift unless the tip touches again, inputs filtered as the
// machine expects.
#include "DigitraTestSupport.h"

#include "DGLumbrelManager.h"
#include "DGLumbrelStateMachine.h"

#include "Foundation/UserDefaults.h"

using namespace digitra;
using namespace digitra::testing;
using vorn::HIDTransducerType;

namespace {

constexpr std::uint64_t kTouch = 0x100, kStylus = 0x200;
const std::string kTouching = "LumbrelMessage=02 07 04 00 02 00 00 00";
const std::string kNotTouching = "LumbrelMessage=02 07 04 00 01 00 00 00";

class StateMachineTest : public DigitraFixture {
protected:
    QueueRef session = vorn::DispatchQueue::makeSerial("test.session");
    std::shared_ptr<DGLumbrelManager> manager;
    ServiceRef touch = touchService(kTouch), stylus = stylusService(kStylus);

    void open(std::int64_t liftOffMs = 200) {
        auto defaults = vorn::UserDefaults::makeForSystem(kDGLumbrelManagerDomain);
        ASSERT_TRUE(defaults && (*defaults)->setInteger(liftOffMs, kDGLiftOffTimeoutKey));
        manager = DGLumbrelManager::make();
        manager->scheduleWithDispatchQueue(session);
        manager->registerService(touch);
        manager->registerService(stylus);
        manager->filterEvent(stylus, vendor(kStylus, 0xFF00, 0x11, descriptorReport()));
        clearWrites();
    }
    void TearDown() override {
        manager.reset();
        settle();
    }
    void pen(int touching, std::int64_t didUpdate = 0) {
        auto c = contact(nowTicks(), HIDTransducerType::Stylus, 1, touching);
        c->setIntegerValue(didUpdate, vorn::HIDField::DigitizerDidUpdateMask);
        auto h = hand(nowTicks(), kTouch, {c});
        EXPECT_EQ(manager->filterEvent(touch, h), h);  // the machine only observes
        settle();
    }
    std::vector<std::string> tipStates() { return writesTo(kStylus); }
};

TEST_F(StateMachineTest, LiftAndWaitTheTimeout_SendsNotTouchingTwoHundredMillisecondsAfterTheLift) {
    open();
    pen(1);
    EXPECT_EQ(tipStates(), (std::vector<std::string>{kTouching}));
    pen(0);
    advance(0.1999);
    EXPECT_EQ(tipStates().size(), 1u);
    advance(0.0002);  // within the timer's 0.1 ms leeway of 200 ms
    EXPECT_EQ(tipStates(), (std::vector<std::string>{kTouching, kNotTouching}));
}

TEST_F(StateMachineTest, TouchAgainWithinTheTimeout_SendsNothingMore) {
    open();
    pen(1);
    pen(0);
    advance(0.05);
    pen(1);
    advance(1.0);
    EXPECT_EQ(tipStates(), (std::vector<std::string>{kTouching}));
}

TEST_F(StateMachineTest, RepeatedFramesAndCorrections_FeedOneInputEach) {
    open();
    pen(0);  // a lift while lifted: nothing
    pen(1);
    pen(1);
    pen(0, 0x400);  // a correction of an earlier sample is ignored
    advance(1.0);
    EXPECT_EQ(tipStates(), (std::vector<std::string>{kTouching}));
}

TEST_F(StateMachineTest, CollectionWithAFingerBesideTheStylus_FeedsNothing) {
    open();
    auto h = hand(nowTicks(), kTouch,
                  {contact(nowTicks(), HIDTransducerType::Finger, 2, 1), contact(nowTicks(), HIDTransducerType::Stylus, 1, 1)});
    manager->filterEvent(touch, h);
    advance(0.5);
    EXPECT_TRUE(tipStates().empty());
}

TEST_F(StateMachineTest, LiftOffTimeoutZero_SendsNotTouchingRightAfterTheLift) {
    open(0);
    pen(1);
    pen(0);
    advance(0);
    EXPECT_EQ(tipStates(), (std::vector<std::string>{kTouching, kNotTouching}));
}

TEST_F(StateMachineTest, PairRemovedWhileHovering_TheTimerNeverFires) {
    open();
    pen(1);
    pen(0);
    manager->unregisterService(stylus);  // filters are destroyed on the global queue
    settle();
    clearWrites();
    advance(1.0);
    EXPECT_TRUE(tipStates().empty());
}

}  // namespace
