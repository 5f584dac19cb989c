// The idle logout on the manual clock and the hardware buttons' routing:
// input restarts the 30 s, the login user's session and a released delegate
// get nothing, tap types post only while active, the lock block runs once per
// double press.
#include "DVYAttentionAwareIdleTimer.h"
#include "DVYHomeButtonController.h"
#include "DVYLockButtonController.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct CountingDelegate final : DVYAttentionAwareIdleTimerDelegate {
    std::atomic<int> fired{0};
    void idleTimerFired() override { ++fired; }
};

class IdleTimer : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

TEST_F(IdleTimer, ThirtySecondsWithoutInputInAStudentsSessionFiresOnce) {
    DVYAttentionAwareIdleTimer timer(true);
    timer.setDelegate(delegate);
    timer.start();
    loop.advanceBy(20);
    DKAttentionAwarenessClient::noteUserInput();  // any input restarts the 30 s
    loop.advanceBy(29);
    EXPECT_EQ(delegate->fired, 0);
    loop.advanceBy(1);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->fired == 1; }, 5.0));
    loop.advanceBy(120);
    EXPECT_EQ(delegate->fired, 1) << "once per stretch without input";

    timer.pause();
    DKAttentionAwarenessClient::noteUserInput();
    loop.advanceBy(60);
    EXPECT_EQ(delegate->fired, 1) << "paused";
    timer.start();
    timer.start();
    loop.advanceBy(30);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->fired == 2; }, 5.0));
}

TEST_F(IdleTimer, TheLoginUsersSessionAndAReleasedDelegateGetNothing) {
    DVYAttentionAwareIdleTimer unused(false);
    unused.setDelegate(delegate);
    unused.start();
    EXPECT_FALSE(unused.client()->isResumed()) << "never resumed in the login user's session";
    loop.advanceBy(60);

    DVYAttentionAwareIdleTimer timer(true);
    {
        auto shortLived = std::make_shared<CountingDelegate>();
        timer.setDelegate(shortLived);
    }
    timer.start();
    loop.advanceBy(30);
    loop.runUntilIdle();
    EXPECT_EQ(delegate->fired, 0);
    EXPECT_EQ(DVYAttentionAwareIdleTimer::kEventMask, 0xF7Fu);
    EXPECT_EQ(timer.client()->configuration().identifier, "DVYAttentionAwareIdleTimerConfig");
}

class Buttons : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::vector<std::string> posted;
    std::vector<vorn::NotificationCenter::ObserverToken> tokens;
    void SetUp() override {
        for (const char* name : {DVYHomeButtonSingleTapNofication, DVYHomeButtonDoubleTapNofication, DVYHomeButtonLongPressNofication})
            tokens.push_back(vorn::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this, name](const vorn::Notification&) { posted.push_back(name); }));
    }
    void TearDown() override {
        for (auto& token : tokens) vorn::NotificationCenter::defaultCenter().removeObserver(token);
    }
    static void pressAll(std::int64_t kind) {
        for (auto press : {DKButtonPress::Single, DKButtonPress::Double, DKButtonPress::Long})
            DKHardwareButtonService::sharedInstance().press(kind, press);
    }
};

TEST_F(Buttons, TapTypesPostOnlyWhileActivatedAndOnlyForTheHomeButton) {
    auto home = DVYHomeButtonController::make();
    pressAll(kDKButtonKindHome);
    EXPECT_TRUE(posted.empty()) << "nothing is active at start";
    home->activateTapType(1);
    home->activateTapType(3);  // no such type
    EXPECT_TRUE(home->doubleTapActivated());
    EXPECT_FALSE(home->singleTapActivated());
    EXPECT_FALSE(home->longPressActivated());
    pressAll(kDKButtonKindHome);
    pressAll(kDKButtonKindLock);  // another kind: dropped
    EXPECT_EQ(posted, std::vector<std::string>{DVYHomeButtonDoubleTapNofication});
    home->activateTapType(0);
    home->activateTapType(2);
    home->deactivateTapType(1);
    posted.clear();
    pressAll(kDKButtonKindHome);
    EXPECT_EQ(posted, (std::vector<std::string>{DVYHomeButtonSingleTapNofication, DVYHomeButtonLongPressNofication}));
    home.reset();
    posted.clear();
    pressAll(kDKButtonKindHome);
    EXPECT_TRUE(posted.empty()) << "a controller gone consumes nothing";
}

TEST_F(Buttons, ALockDoublePressRunsTheBlockOnceAndOnlyAfterConsumingBegan) {
    auto lock = DVYLockButtonController::make();
    int ran = 0;
    DKHardwareButtonService::sharedInstance().press(kDKButtonKindLock, DKButtonPress::Double);
    lock->startConsumingLockButtonDoublePressEventWithAction([&ran] { ++ran; });
    EXPECT_EQ(ran, 0) << "not consumed before";
    DKHardwareButtonService::sharedInstance().press(kDKButtonKindLock, DKButtonPress::Double);
    EXPECT_EQ(ran, 1);
    DKHardwareButtonService::sharedInstance().press(kDKButtonKindLock, DKButtonPress::Single);
    DKHardwareButtonService::sharedInstance().press(kDKButtonKindHome, DKButtonPress::Double);
    EXPECT_EQ(ran, 1);
}

TEST_F(Buttons, TheHighestPriorityConsumerOfAKindGetsThePress) {
    struct Recorder final : DKHardwareButtonEventConsumer {
        int presses = 0;
        void consumeSinglePressUpForButtonKind(std::int64_t) override { ++presses; }
    };
    auto low = std::make_shared<Recorder>(), high = std::make_shared<Recorder>();
    auto& service = DKHardwareButtonService::sharedInstance();
    auto a = service.beginConsumingPressesForButtonKind(kDKButtonKindHome, low, 50);
    auto b = service.beginConsumingPressesForButtonKind(kDKButtonKindHome, high, 200);
    service.press(kDKButtonKindHome, DKButtonPress::Single);
    EXPECT_EQ(high->presses, 1);
    EXPECT_EQ(low->presses, 0);
    b.reset();  // the assertion ends the consumption
    service.press(kDKButtonKindHome, DKButtonPress::Single);
    EXPECT_EQ(low->presses, 1);
}

}  // namespace
