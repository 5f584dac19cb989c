// The display commit: a block queued for it never runs at once, runs only
// after the shown windows have been painted, and a block queued by such a
// block waits for the commit after.
#include "UI/DisplayCommit.h"
#include "UI/View.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

class CountingView final : public View {
public:
    void draw(QPainter&) override { ++draws; }
    int draws = 0;
};

class CountingController final : public ViewController {
public:
    void viewDidLoad() override {
        counting = std::make_shared<CountingView>();
        counting->setFrame(view()->bounds());
        view()->addSubview(counting);
    }
    std::shared_ptr<CountingView> counting;
};

struct DisplayCommitTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
};

TEST_F(DisplayCommitTest, BlocksRunOnlyAfterTheWindowsArePainted) {
    auto controller = std::make_shared<CountingController>();
    auto window = ui.show(controller);
    CountingView& view = *controller->counting;
    view.setNeedsDisplay();
    const int drawsBefore = view.draws;
    const auto commitsBefore = DisplayCommit::commitCount();

    std::vector<std::string> order;
    int drawsSeen = -1;
    DisplayCommit::afterNextCommit([&] {
        order.push_back("first");
        drawsSeen = view.draws;
        DisplayCommit::afterNextCommit([&] { order.push_back("next commit"); });
    });
    DisplayCommit::afterNextCommit([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());  // never at once

    // Only the run loop turns here (no Qt event processing), so the paint
    // the block sees is the commit's own.
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "next commit"}));
    EXPECT_GT(drawsSeen, drawsBefore);
    EXPECT_EQ(DisplayCommit::commitCount(), commitsBefore + 2);
}

}  // namespace
