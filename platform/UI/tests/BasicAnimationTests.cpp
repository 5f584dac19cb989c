#include "UI/BasicAnimation.h"
#include "UI/TimingCurve.h"
#include "UI/View.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::ui;

namespace {

struct Recorder : BasicAnimationDelegate {
    std::vector<std::string> calls;
    void animationDidStart(BasicAnimation&) override { calls.push_back("start"); }
    void animationDidStop(BasicAnimation&, bool finished) override { calls.push_back(finished ? "stop" : "cut"); }
};

struct BasicAnimationTest : ::testing::Test {
    TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    void TearDown() override { BasicAnimation::setDragCoefficient(1); }
};

}  // namespace

TEST(TimingCurve, RunsFromZeroToOneWithoutGoingBack) {
    TimingCurve curve(0.24389, 0.0060729, 0.8553, 0.72672);
    EXPECT_EQ(curve.valueAt(-1), 0);
    EXPECT_EQ(curve.valueAt(0), 0);
    EXPECT_EQ(curve.valueAt(1), 1);
    EXPECT_EQ(curve.valueAt(2), 1);
    double last = 0;
    for (int i = 1; i < 100; ++i) {
        double v = curve.valueAt(i / 100.0);
        EXPECT_GE(v, last) << i;
        last = v;
    }
    EXPECT_NEAR(TimingCurve::linear().valueAt(0.3), 0.3, 1e-6);
    EXPECT_LT(curve.valueAt(0.5), 0.5);  // this curve starts slowly
}

TEST_F(BasicAnimationTest, LastsItsDurationTimesTheDragCoefficient) {
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    BasicAnimation::setDragCoefficient(10);
    auto fade = BasicAnimation::opacity(1, 0, 0.7, TimingCurve::linear());
    fade->setDelegate(recorder);
    view->setAlpha(0);
    fade->addToView(view, "fade");
    ui.settle();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"start"});
    EXPECT_NEAR(view->presentationAlpha(), 1.0, 0.01);
    ui.advanceBy(3.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.02);
    ui.advanceBy(3.45);
    EXPECT_TRUE(fade->isRunning());
    ui.advanceBy(0.1);
    EXPECT_FALSE(fade->isRunning());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start", "stop"}));
    EXPECT_FALSE(view->hasPresentation());
}

TEST_F(BasicAnimationTest, ASecondAnimationUnderTheKeyCutsTheFirst) {
    auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto first = BasicAnimation::opacity(1, 0, 1, TimingCurve::linear());
    first->setDelegate(recorder);
    first->addToView(view, "fade");
    ui.settle();
    auto second = BasicAnimation::opacity(0, 1, 1, TimingCurve::linear());
    second->addToView(view, "fade");
    ui.settle();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start", "cut"}));
    EXPECT_TRUE(second->isRunning());
    ui.advanceBy(1.1);
    EXPECT_FALSE(second->isRunning());
}
