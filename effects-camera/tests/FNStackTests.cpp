// The stack view's engine on the manual clock: elements and their
// transitions, the pile cap and order, deferral, reveals, and taking the pile
// down; then the stack in the camera's edit mode.
#include "FNStackContainerView.h"
#include "StackController.h"
#include "StackElement.h"
#include "StackRevealGroup.h"

#include "Foundation/TestRunLoop.h"
#include "UI/BasicAnimation.h"
#include "UI/ImageView.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
using namespace vorn::ui;

namespace {

using S = StackElementState;

TEST(FNStackGeometry, StackBoundsOfAPortraitContainer) {
    EXPECT_EQ(FNStackContainerView::stackBoundsFor(Rect(0, 0, 768, 1024), {20, 0, 203, 0}), Rect(50, 78, 668, 668));
    // Landscape: the square is centred across the width (half of 1024 - 645 = 189.5 rounds to 190, ties to even).
    EXPECT_EQ(FNStackContainerView::stackBoundsFor(Rect(0, 0, 1024, 768), {20, 0, 103, 0}), Rect(240, 62, 545, 545));
}

// A data source of plain views, counting what it is asked.
struct FakeSource : StackDataSource, StackDelegate {
    std::shared_ptr<FNStackContainerView> container = std::make_shared<FNStackContainerView>(Rect(0, 0, 768, 1024));
    std::string defaultItem = "default";
    int stoppedStacking = 0;
    std::vector<std::string> displayed;  // willDisplayView order
    FakeSource() { container->setEdgeInsets({20, 0, 203, 0}); }
    std::shared_ptr<FNStackContainerView> stackContainerViewForStackController(StackController&) override { return container; }
    std::string defaultItemForStackController(StackController&) override { return defaultItem; }
    std::shared_ptr<View> defaultViewForStackController(StackController&) override {
        auto view = std::make_shared<ImageView>(std::nullopt, Rect(0, 0, 768, 1024));
        container->addSubview(view);
        return view;
    }
    std::shared_ptr<View> stackControllerViewForItem(StackController&, const std::string&) override {
        return std::make_shared<ImageView>(std::nullopt, container->stackBounds());
    }
    bool stackControllerIsDataLoadedForItem(StackController&, const std::string&, View*) override { return true; }
    void stackControllerLoadDataForItem(StackController&, const std::string&, View*) override {}
    void stackControllerDidStopStackingViews(StackController&) override { ++stoppedStacking; }
    void stackControllerWillDisplayView(StackController&, View*, const std::string& item) override { displayed.push_back(item); }
};

struct FNStackTest : ::testing::Test {
    TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::shared_ptr<StackController> stack = StackController::make();
    void SetUp() override {
        BasicAnimation::setDragCoefficient(1);
        stack->setDataSource(source);
        stack->setDelegate(source);
        stack->setTransitionEdge(StackEdge::Bottom);
    }
    S current(const std::string& item) {
        auto e = stack->stackElementForItem(item);
        return e ? e->currentState() : S::InTransition;
    }
    void settle() {
        for (int i = 0; i < 40; ++i) ui.advanceBy(0.1);
    }
};

TEST_F(FNStackTest, ElementStatesTurnBackAndAnimateAsTheRulesSay) {
    auto e = std::make_shared<StackElement>("a", S::InStack);
    e->setNextState(S::OutOfStack, true);
    EXPECT_EQ(e->currentState(), S::InTransition);
    EXPECT_EQ(e->state(), S::InStack);
    e->setNextState(S::InStack, true);  // turned back before it settled
    EXPECT_EQ(e->previousState(), S::OutOfStack);
    EXPECT_TRUE(e->isAnimating());
    auto d = std::make_shared<StackElement>("b", S::Dimmed);
    d->setNextState(S::FullSize, true);
    EXPECT_FALSE(d->isAnimating());
    // No outer view: 2^63 when visible, -1 when not.
    EXPECT_EQ(d->stackIndex(), std::ldexp(1.0, 63));
    auto hidden = std::make_shared<StackElement>("c", S::Hidden);
    EXPECT_EQ(hidden->stackIndex(), -1);
    EXPECT_EQ(StackElement::angleForOrientation(1), 1.5 * M_PI / 180);
    EXPECT_EQ(StackElement::angleForOrientation(2), -1.5 * M_PI / 180);
    EXPECT_EQ(StackElement::angleForOrientation(0), 0);
    EXPECT_NE(e->description().find("states: 5 0 4 4, item: a>"), std::string::npos) << e->description();
}

TEST_F(FNStackTest, APrintLeavingTowardTheBottomMoves946) {
    stack->displayStackedViewsForItems({"a"}, false);
    auto e = stack->stackElementForItem("a");
    ASSERT_TRUE(e);
    EXPECT_EQ(source->container->stackBounds().minY(), 78);
    EXPECT_EQ(e->offscreenTransform().ty, 946);
    EXPECT_EQ(e->offscreenTransform().tx, 0);
}

TEST_F(FNStackTest, FiveSelectedAtOnceThreeFlyInOldestFirstTwoGoUnderneath) {
    stack->displayStackedViewsForItems({"p1", "p2", "p3", "p4", "p5"}, true);
    settle();
    EXPECT_EQ(source->displayed, (std::vector<std::string>{"p3", "p4", "p5"}));
    for (auto item : {"p3", "p4", "p5"}) EXPECT_EQ(current(item), S::InStack) << item;
    for (auto item : {"p1", "p2"}) EXPECT_EQ(stack->stackElementForItem(item) ? current(item) : S::FadedOutUnderneath, S::FadedOutUnderneath);
    // The three orientations are all in use, one each.
    std::set<int> orientations;
    for (auto item : {"p3", "p4", "p5"}) orientations.insert(stack->stackElementForItem(item)->orientation());
    EXPECT_EQ(orientations, (std::set<int>{0, 1, 2}));
}

TEST_F(FNStackTest, AFourthPrintTakesTheNextOrientationAndCoversTheOlderOne) {
    stack->displayStackedViewsForItems({"a", "b", "c"}, true);
    settle();
    int newest = stack->stackElementForItem("c")->orientation();
    stack->displayStackedViewsForItems({"a", "b", "c", "d"}, true);
    settle();
    auto d = stack->stackElementForItem("d");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->orientation(), (newest + 1) % 3);
    EXPECT_EQ(current("d"), S::InStack);
    // The older print of that orientation faded out under the pile.
    for (auto item : {"a", "b", "c"}) {
        auto e = stack->stackElementForItem(item);
        if (e && e->orientation() == d->orientation()) {
            EXPECT_EQ(e->currentState(), S::FadedOutUnderneath) << item;
        }
    }
}

TEST_F(FNStackTest, ABurstOfRequestsGivesOneUpdateAfterTheLast) {
    stack->displayStackedViewsForItems({"a"}, true);
    settle();
    std::size_t before = stack->displayUpdateCount();
    ui.advanceBy(1.0);  // a quiet second: the next request is applied at once
    stack->displayStackedViewsForItems({"a", "b"}, true);
    EXPECT_EQ(stack->displayUpdateCount(), before + 1);
    for (int i = 0; i < 3; ++i) {
        ui.advanceBy(0.05);
        stack->displayStackedViewsForItems({"a", "b", "c"}, true);
        EXPECT_TRUE(stack->isSuspended());
    }
    ui.advanceBy(0.09);
    EXPECT_EQ(stack->displayUpdateCount(), before + 1);
    ui.advanceBy(0.02);
    EXPECT_EQ(stack->displayUpdateCount(), before + 2);
    EXPECT_FALSE(stack->isSuspended());
}

TEST_F(FNStackTest, DeselectingMidPileCurlsFirstWithoutAnimationAtOnce) {
    stack->displayStackedViewsForItems({"a", "b", "c"}, true);
    settle();
    ui.advanceBy(1.0);
    stack->displayStackedViewsForItems({"b", "c"}, true);  // "a" lies under "b" and "c"
    ui.advanceBy(0.01);
    ASSERT_TRUE(stack->revealGroup());
    EXPECT_EQ(stack->revealGroup()->state(), StackRevealGroup::CurlingUp);
    EXPECT_EQ(stack->stackElementForItem("a")->nextState(), S::InStack);  // waits for the curl
    ui.advanceBy(0.2);
    EXPECT_GT(stack->revealGroup()->pageCurl()->inputTime, 0);
    ui.advanceBy(0.3);  // the curl reached its top: "a" goes out, the curl comes back
    EXPECT_EQ(stack->stackElementForItem("a") ? stack->stackElementForItem("a")->nextState() : S::OutOfStack, S::OutOfStack);
    settle();
    EXPECT_FALSE(stack->revealGroup());
    EXPECT_FALSE(stack->stackElementForItem("a"));

    // Without animation the print moves out at once.
    stack->displayStackedViewsForItems({"b", "c", "e"}, false);
    stack->displayStackedViewsForItems({"c", "e"}, false);
    EXPECT_FALSE(stack->revealGroup());
    EXPECT_FALSE(stack->stackElementForItem("b"));
}

TEST_F(FNStackTest, ARevealCancelledAtATenthCurlsBackInATenth) {
    stack->displayStackedViewsForItems({"a", "b"}, true);
    settle();
    ui.advanceBy(1.0);
    auto group = std::make_shared<StackRevealGroup>(std::vector{stack->stackElementForItem("b")});
    group->setDelegate(stack);
    group->setTransitionEdge(StackEdge::Bottom);
    stack->setRevealGroup(group);
    group->beginRevealAnimation();
    ui.advanceBy(0.1);
    group->cancel(true);
    EXPECT_EQ(group->state(), StackRevealGroup::CurlingBack);
    EXPECT_NEAR(group->revealAnimation()->effectiveDuration(), 0.1, 1e-9);
    ui.advanceBy(0.0999);
    EXPECT_EQ(group->state(), StackRevealGroup::CurlingBack);
    ui.advanceBy(0.0002);
    EXPECT_EQ(group->state(), StackRevealGroup::Finished);
    EXPECT_FALSE(stack->revealGroup());
    group->finish();  // acts once
    EXPECT_EQ(group->state(), StackRevealGroup::Finished);
    // One that went all the way up curls back in the whole 0.45 s.
    auto full = std::make_shared<StackRevealGroup>(std::vector{stack->stackElementForItem("b")});
    full->setDelegate(stack);
    full->beginRevealAnimation();
    ui.advanceBy(0.46);
    EXPECT_EQ(full->state(), StackRevealGroup::CurlingBack);
    EXPECT_NEAR(full->revealAnimation()->effectiveDuration(), 0.45, 1e-9);
    // The drag coefficient divides nothing by zero.
    BasicAnimation::setDragCoefficient(1e-9);
    EXPECT_NEAR(StackRevealGroup::revealDuration(), 0.45 * 0.001, 1e-12);
    BasicAnimation::setDragCoefficient(1);
    full->cancel(false);
    EXPECT_EQ(full->state(), StackRevealGroup::Finished);
}

TEST_F(FNStackTest, TakingThePileDownShowsTheDefaultFullSizeAndStopsOnce) {
    stack->displayStackedViewsForItems({"default", "a", "b"}, true);
    settle();
    EXPECT_EQ(current("default"), S::InStack);
    stack->removeStackedViews(true);
    EXPECT_EQ(stack->stackElementForItem("default")->targetState(), S::FullSize);
    EXPECT_EQ(stack->stackElementForItem("a")->targetState(), S::Hidden);
    settle();
    EXPECT_EQ(stack->elementCount(), 0u);
    EXPECT_EQ(source->stoppedStacking, 1);
    EXPECT_FALSE(stack->stackContainerView());
}

TEST_F(FNStackTest, AnEmptyListDimsTheDefaultPrintAndSendsTheRestOut) {
    stack->displayStackedViewsForItems({"a"}, true);
    settle();
    ui.advanceBy(1.0);
    stack->displayStackedViewsForItems({}, true);
    settle();
    EXPECT_EQ(current("default"), S::Dimmed);
    EXPECT_FALSE(stack->stackElementForItem("a"));
    auto e = stack->stackElementForItem("default");
    EXPECT_TRUE(e->hasDimmingFilter());
    EXPECT_NEAR(e->dimmingAmount(), 1, 1e-9);
}

}  // namespace
