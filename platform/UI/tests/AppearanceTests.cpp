// Appearance callbacks come once per transition, in order, for push, pop,
// present and dismiss, and reach children.
#include "UI/AlertController.h"
#include "UI/NavigationController.h"
#include "UI/View.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

using Log = std::vector<std::string>;

class Recorder : public ViewController {
public:
    Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    Log& log_;
};

struct AppearanceTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    Log log;
    std::shared_ptr<Recorder> make(const std::string& name) { return std::make_shared<Recorder>(name, log); }
};

TEST_F(AppearanceTest, PushAndPop_OldTopLeavesAsNewTopArrives) {
    auto a = make("A");
    auto nav = std::make_shared<NavigationController>(a);
    ui.show(nav);
    EXPECT_EQ(log, (Log{"A.willAppear", "A.didAppear"}));
    log.clear();
    auto b = make("B");
    nav->pushViewController(b, true);
    EXPECT_EQ(log, (Log{"A.willDisappear", "B.willAppear"}));
    ui.advanceBy(0.349);
    EXPECT_EQ(log.size(), 2u);
    ui.advanceBy(0.001);
    EXPECT_EQ(log, (Log{"A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->navigationController(), nav.get());
    EXPECT_FALSE(a->view()->window());  // only the top's view is on screen
    log.clear();
    ASSERT_TRUE(ui.tap("A"));  // the back button shows the previous title
    ui.advanceBy(0.35);
    EXPECT_EQ(log, (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(b->parentViewController());
}

TEST_F(AppearanceTest, PushesDuringATransitionRunInOrder) {
    auto nav = std::make_shared<NavigationController>(make("A"));
    ui.show(nav);
    log.clear();
    nav->pushViewController(make("B"), true);
    nav->pushViewController(make("C"), true);
    ui.advanceBy(1);
    EXPECT_EQ(log, (Log{"A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "B.willDisappear",
                        "C.willAppear", "B.didDisappear", "C.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(AppearanceTest, FullScreenPresentationCoversThePresenterAndFormSheetDoesNot) {
    auto root = make("Root");
    ui.show(root);
    log.clear();
    auto full = make("Full");
    root->presentViewController(full, true);
    ui.advanceBy(0.3);
    EXPECT_EQ(log, (Log{"Root.willDisappear", "Full.willAppear", "Full.didAppear", "Root.didDisappear"}));
    log.clear();
    bool dismissed = false;
    full->dismissViewController(true, [&] { dismissed = true; });
    ui.advanceBy(0.3);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log, (Log{"Root.willAppear", "Full.willDisappear", "Full.didDisappear", "Root.didAppear"}));
    log.clear();
    auto sheet = make("Sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    root->presentViewController(sheet, false);
    root->dismissViewController(false);
    EXPECT_EQ(log, (Log{"Sheet.willAppear", "Sheet.didAppear", "Sheet.willDisappear", "Sheet.didDisappear"}));
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(AppearanceTest, ChildrenFollowTheirParentAndAChildAddedLaterAppears) {
    auto parent = make("Parent");
    auto child = make("Child");
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    ui.show(parent);
    EXPECT_EQ(log, (Log{"Parent.willAppear", "Child.willAppear", "Parent.didAppear", "Child.didAppear"}));
    log.clear();
    auto late = make("Late");
    parent->addChildViewController(late);
    parent->view()->addSubview(late->view());
    EXPECT_EQ(log, (Log{"Late.willAppear", "Late.didAppear"}));
    log.clear();
    late->view()->removeFromSuperview();
    EXPECT_EQ(log, (Log{"Late.willDisappear", "Late.didDisappear"}));
}

TEST_F(AppearanceTest, AlertActionDismissesThenRunsItsHandler) {
    auto root = make("Root");
    auto window = ui.show(root);
    log.clear();
    auto alert = AlertController::make("Leave Class?", "You will no longer be in this class.", AlertStyle::Alert);
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
    alert->addAction(AlertAction::make("Leave", AlertActionStyle::Destructive, [&] {
        log.push_back(root->presentedViewController() ? "handler while shown" : "handler after dismissal");
    }));
    root->presentViewController(alert, true);
    ui.advanceBy(0.3);
    EXPECT_TRUE(log.empty());  // an alert leaves the presenter on screen
    ASSERT_TRUE(ui.tap("Leave"));
    ui.advanceBy(0.3);
    EXPECT_EQ(log, (Log{"handler after dismissal"}));
    EXPECT_FALSE(ui.tap("Leave"));
}

}  // namespace
