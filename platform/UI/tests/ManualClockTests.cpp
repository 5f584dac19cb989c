// Time in the toolkit runs on the run loop's clock: delayed performs,
// animations and gesture delays end exactly when the manual clock says.
#include "UI/Animation.h"
#include "UI/DelayedPerform.h"
#include "UI/GestureRecognizer.h"
#include "UI/LayerAnimation.h"
#include "UI/View.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

struct ManualClockTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
};

TEST_F(ManualClockTest, DelayedPerform_CancelledOrOrphanedNeverFires) {
    auto owner = std::make_shared<int>(1);
    auto orphan = std::make_shared<int>(2);
    int fired = 0, cancelled = 0, orphaned = 0;
    DelayedPerform::after(owner, "hide", 1.0, [&] { ++fired; });
    DelayedPerform::after(owner, "blink", 1.0, [&] { ++cancelled; });
    DelayedPerform::after(owner, "blink", 0.5, [&] { ++cancelled; });  // same key: both go with cancel
    DelayedPerform::after(orphan, "hide", 1.0, [&] { ++orphaned; });
    DelayedPerform::cancel(owner.get(), "blink");
    orphan.reset();
    ui.advanceBy(0.999);
    EXPECT_EQ(fired, 0);
    ui.advanceBy(0.001);
    EXPECT_EQ(fired, 1);
    ui.advanceBy(10);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(orphaned, 0);
    EXPECT_EQ(DelayedPerform::pendingCount(), 0u);
}

TEST_F(ManualClockTest, Animation_EndsAtItsDurationAndShowsTheWayBetween) {
    auto window = ui.show(std::make_shared<ViewController>());
    auto box = std::make_shared<View>(Rect(0, 0, 100, 100));
    window->addSubview(box);
    std::optional<bool> finished;
    Animator::animate(0.4, [&] { box->setFrame(Rect(200, 0, 100, 100)); }, [&](bool f) { finished = f; }, 0,
                      AnimationCurveLinear);
    EXPECT_EQ(box->frame().x(), 200);  // the model value at once
    ui.advanceBy(0.2);
    EXPECT_NEAR(box->presentationFrame().x(), 100, 5);
    EXPECT_NEAR(box->widget()->x(), box->presentationFrame().x(), 1);
    ui.advanceBy(0.199);
    EXPECT_FALSE(finished);
    ui.advanceBy(0.001);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished);
    EXPECT_EQ(box->widget()->x(), 200);
}

TEST_F(ManualClockTest, Animation_ASpeedOf100EndsItAndItsDelayAHundredTimesSooner) {
    auto window = ui.show(std::make_shared<ViewController>());
    auto box = std::make_shared<View>(Rect(0, 0, 100, 100));
    window->addSubview(box);
    Animator::setSpeed(100);
    std::optional<bool> finished;
    Animator::animate(2.0, [&] { box->setAlpha(0); }, [&](bool f) { finished = f; }, 1.0);
    ui.advanceBy(0.029);
    EXPECT_FALSE(finished);
    ui.advanceBy(0.002);
    EXPECT_EQ(finished, std::optional<bool>(true));
    Animator::setSpeed(0);  // back to 1
    EXPECT_EQ(Animator::speed(), 1);
}

TEST_F(ManualClockTest, Animation_KeyframesRunInTurnAndEndTogether) {
    auto window = ui.show(std::make_shared<ViewController>());
    auto box = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(box);
    bool done = false;
    Animator::animateKeyframes(1.0, [&] {
        Animator::addKeyframe(0.0, 0.5, [&] { box->setFrame(Rect(100, 0, 10, 10)); });
        Animator::addKeyframe(0.5, 0.5, [&] { box->setFrame(Rect(100, 100, 10, 10)); });
    }, [&](bool) { done = true; });
    ui.advanceBy(0.25);
    EXPECT_NEAR(box->presentationFrame().x(), 50, 3);
    EXPECT_EQ(box->presentationFrame().y(), 0);
    ui.advanceBy(0.5);
    EXPECT_EQ(box->presentationFrame().x(), 100);
    EXPECT_NEAR(box->presentationFrame().y(), 50, 3);
    EXPECT_FALSE(done);
    ui.advanceBy(0.25);
    EXPECT_TRUE(done);
    EXPECT_EQ(box->widget()->y(), 100);
}

TEST_F(ManualClockTest, Animation_TestSwitchEndsThemAtOnce_AndATakeoverReportsUnfinished) {
    auto window = ui.show(std::make_shared<ViewController>());
    auto box = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(box);
    std::optional<bool> first, second;
    Animator::animate(1.0, [&] { box->setAlpha(0); }, [&](bool f) { first = f; });
    ui.advanceBy(0.5);
    Animator::animate(1.0, [&] { box->setAlpha(1); }, [&](bool f) { second = f; });
    ui.advanceBy(0.5);
    ASSERT_TRUE(first);
    EXPECT_FALSE(*first);  // its only property was taken over
    Animator::setFinishesAtOnceForTesting(true);
    ASSERT_TRUE(second);
    EXPECT_TRUE(*second);
    bool third = false;
    Animator::animate(5.0, [&] { box->setFrame(Rect(50, 50, 10, 10)); }, [&](bool) { third = true; });
    EXPECT_EQ(box->widget()->x(), 50);
    ui.settle();
    EXPECT_TRUE(third);
    Animator::setFinishesAtOnceForTesting(false);
}

TEST_F(ManualClockTest, LongPress_BeginsAtItsDuration) {
    auto window = ui.show(std::make_shared<ViewController>());
    auto target = std::make_shared<View>(Rect(100, 100, 200, 200));
    window->addSubview(target);
    std::vector<GestureState> states;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
    press->minimumPressDuration = 0.8;
    target->addGestureRecognizer(press);
    QTest::mousePress(target->widget(), Qt::LeftButton, {}, QPoint(50, 50));
    ui.advanceBy(0.799);
    EXPECT_TRUE(states.empty());
    ui.advanceBy(0.001);
    EXPECT_EQ(states, std::vector{GestureState::Began});
    QTest::mouseRelease(target->widget(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(states, (std::vector{GestureState::Began, GestureState::Ended}));
}

TEST_F(ManualClockTest, DoubleTap_WaitsAndSingleTapWaitsForItToFail) {
    auto window = ui.show(std::make_shared<ViewController>());
    auto target = std::make_shared<View>(Rect(0, 0, 300, 300));
    window->addSubview(target);
    int singles = 0, doubles = 0;
    auto two = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
    two->numberOfTapsRequired = 2;
    auto one = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
    one->requireGestureRecognizerToFail(two);
    target->addGestureRecognizer(two);
    target->addGestureRecognizer(one);
    QTest::mouseClick(target->widget(), Qt::LeftButton, {}, QPoint(50, 50));
    ui.advanceBy(0.3);
    EXPECT_EQ(singles, 0);  // it might still become a double tap
    ui.advanceBy(0.05);
    EXPECT_EQ(singles, 1);
    QTest::mouseClick(target->widget(), Qt::LeftButton, {}, QPoint(50, 50));
    ui.advanceBy(0.1);
    QTest::mouseClick(target->widget(), Qt::LeftButton, {}, QPoint(52, 50));
    ui.advanceBy(1);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 1);
}

}  // namespace

namespace {

struct StopRecorder final : LayerAnimationDelegate {
    std::vector<std::pair<std::string, bool>> stops;
    void animationDidStop(LayerAnimation& animation, bool finished) override { stops.emplace_back(animation.keyPath(), finished); }
};

TEST_F(ManualClockTest, LayerAnimation_AddsToTheShownValueFromItsBeginTimeAndLeavesAtItsEnd) {
    auto window = ui.show(std::make_shared<ViewController>());
    auto box = std::make_shared<View>(Rect(0, 100, 100, 100));
    window->addSubview(box);
    auto recorder = std::make_shared<StopRecorder>();
    // Through -30 at a quarter; cubic keyframes pass through every value.
    auto lift = LayerKeyframeAnimation::make("position.y", {0, 0.25, 1}, {0, -30, 0}, KeyframeCalculationMode::Cubic);
    lift->setDuration(4);
    lift->setAdditive(true);
    lift->setBeginTime(LayerAnimation::currentMediaTime() + 1);
    lift->setDelegate(recorder);
    box->addAnimation(lift, "lift");
    EXPECT_EQ(box->layerPresentationValue("position.y"), 150) << "nothing before its begin time";
    ui.advanceBy(2);
    EXPECT_NEAR(box->layerPresentationValue("position.y"), 120, 1e-9);
    EXPECT_EQ(box->frame().y(), 100) << "the model stays";
    EXPECT_EQ(box->widget()->y(), 70) << "the widget shows it";
    // A value that is not additive sets the value; one under the same key replaces the first, unfinished.
    auto fade = LayerBasicAnimation::make("opacity", 1, 0, 0.5);
    fade->setDelegate(recorder);
    box->addAnimation(fade, "fade");
    box->addAnimation(LayerBasicAnimation::make("opacity", 0.2, 0.2, 0.5), "fade");
    EXPECT_EQ(recorder->stops, (std::vector<std::pair<std::string, bool>>{{"opacity", false}}));
    EXPECT_NEAR(box->layerPresentationValue("opacity"), 0.2, 1e-9);
    ui.advanceBy(3.1);
    EXPECT_TRUE(box->animationKeys().empty());
    EXPECT_EQ(recorder->stops.back(), (std::pair<std::string, bool>{"position.y", true}));
    EXPECT_EQ(box->widget()->y(), 100);
    EXPECT_EQ(box->layerPresentationValue("opacity"), 1);

    // Linear keyframes, and key times that do not fit their values spread evenly.
    auto linear = LayerKeyframeAnimation::make("opacity", {0, 1}, {0, 1, 0}, KeyframeCalculationMode::Linear);
    EXPECT_EQ(linear->keyTimes(), (std::vector<double>{0, 0.5, 1}));
    EXPECT_DOUBLE_EQ(linear->valueAtFraction(0.25), 0.5);
    box->setTranslation({0, -10});
    EXPECT_EQ(box->widget()->y(), 90) << "a translation moves what shows";
    EXPECT_EQ(box->frame().y(), 100);
}

TEST_F(ManualClockTest, Pan_SwitchedOffAndOnIgnoresTheTouchesAlreadyDown) {
    auto window = ui.show(std::make_shared<ViewController>());
    int began = 0;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) { began += g.state() == GestureState::Began; });
    window->addGestureRecognizer(pan);
    pan->handleTouchesBegan({Touch{1, {100, 500}, 0}});
    EXPECT_EQ(pan->startLocationInView(nullptr), (Point{100, 500}));
    pan->handleTouchesMoved({Touch{1, {100, 450}, 0}});
    EXPECT_EQ(began, 1);
    pan->setEnabled(false);
    pan->setEnabled(true);
    pan->handleTouchesMoved({Touch{1, {100, 300}, 0}});
    pan->handleTouchesEnded({Touch{1, {100, 300}, 0}});
    EXPECT_EQ(began, 1) << "the finger that was down does not start a second pan";
    EXPECT_EQ(pan->state(), GestureState::Possible);
}

}  // namespace
