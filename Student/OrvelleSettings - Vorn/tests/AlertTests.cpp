// The error channel and its alert queue, and the expired-course alerts with
// the watch that feeds them.
#include "Foundation/TestRunLoop.h"
#include "OVKPresentAlertOperation.h"
#include "OrvelleKit/OVKHelpers.h"
#include "PUPErrorAlertDisplayManager.h"
#include "PUPExpiredCoursesAlert.h"
#include "PUPGlobalErrorHandler.h"
#include "Quendle/QNDError.h"
#include "SettingsPaneFixture.h"
#include "UI/AlertController.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

class AlertTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<ViewController> presenter = std::make_shared<ViewController>();
    std::shared_ptr<Window> window = ui.show(presenter);

    std::shared_ptr<AlertController> shown() const { return std::dynamic_pointer_cast<AlertController>(presenter->presentedViewController()); }
    void acknowledge() {
        auto alert = shown();
        ASSERT_TRUE(alert);
        alert->tapAction(*alert->actions().front());
        ui.advanceBy(1.0);  // the dismissal, then the next alert's presentation
    }
    static std::shared_ptr<OVKCourse> named(const std::string& name, int n) {
        char id[64];
        std::snprintf(id, sizeof id, "5C2F1B7A-1111-4222-8333-%012d:%04X", n, n);
        auto c = std::make_shared<OVKCourse>(*RKMControlGroupIdentifier::initWithString(id), OVKCourseTypeAdHoc);
        c->setCourseName(name);
        return c;
    }
};

TEST_F(AlertTest, ErrorQueue_OneAtATimeInOrder_NilAnd404Dropped) {
    auto manager = PUPErrorAlertDisplayManager::make(presenter);
    PUPGlobalErrorHandler::handleError(std::nullopt);
    PUPGlobalErrorHandler::handleError(QNDErrorWithCodeAndUserInfo(404));
    EXPECT_FALSE(shown());
    PUPGlobalErrorHandler::handleError(vorn::Error("first", 1, {{vorn::kLocalizedDescriptionKey, "First failure"}}));
    PUPGlobalErrorHandler::handleError(vorn::Error("second", 2, {{vorn::kLocalizedDescriptionKey, "Second failure"}}));
    ui.advanceBy(0.5);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->alertTitle(), "Error");
    EXPECT_EQ(shown()->message(), "First failure");
    EXPECT_EQ(manager->errorQueue().size(), 1u);
    acknowledge();
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->message(), "Second failure");
    acknowledge();
    EXPECT_FALSE(shown());
}

TEST_F(AlertTest, ErrorQueue_WaitsWithoutAPresenter) {
    auto lonely = std::make_shared<ViewController>();
    auto manager = PUPErrorAlertDisplayManager::make(lonely);
    lonely.reset();
    PUPGlobalErrorHandler::handleError(vorn::Error("x", 1));
    EXPECT_EQ(manager->errorQueue().size(), 1u);
    EXPECT_FALSE(manager->currentErrorAlert());
    manager.reset();  // its registration ends with it
    PUPGlobalErrorHandler::handleError(vorn::Error("x", 2));
}

TEST_F(AlertTest, ExpiredCourses_AlertsInNameOrderThenTheHandlerOnce) {
    auto alert = PUPExpiredCoursesAlert::make(presenter);
    int handled = 0;
    alert->presentCourseAlertWithCourses(PUPExpiredCoursesAlert::sortedByName({named("Art 10", 1), named("biology", 2), named("Art 2", 3)}),
                                         [&] { ++handled; });
    std::vector<std::string> titles;
    for (int i = 0; i < 3; ++i) {
        ui.advanceBy(0.5);
        ASSERT_TRUE(shown()) << i;
        titles.push_back(shown()->alertTitle());
        if (i == 0) ui.snapshot(*window, "alert-expired-course");
        EXPECT_EQ(handled, 0);
        acknowledge();
    }
    ui.advanceBy(0.5);
    EXPECT_EQ(titles, (std::vector<std::string>{"“Art 2” Has Expired", "“Art 10” Has Expired", "“biology” Has Expired"}));
    EXPECT_EQ(handled, 1);
}

TEST_F(AlertTest, ExpiredCourses_WithdrawalCancelsTheRestAndTheHandler) {
    auto alert = PUPExpiredCoursesAlert::make(presenter);
    int handled = 0;
    alert->presentCourseAlertWithCourses({named("A", 1), named("B", 2), named("C", 3)}, [&] { ++handled; });
    ui.advanceBy(0.5);
    ASSERT_TRUE(shown());
    OVKMonitorExpiredCoursesInteraction* none = nullptr;
    alert->interactionNoLongerWantsToPromptCourseExpiration(*none);
    ui.advanceBy(1.0);
    EXPECT_FALSE(shown());  // the alert on screen goes too
    ui.advanceBy(2.0);
    EXPECT_FALSE(shown());
    EXPECT_EQ(handled, 0);
}

// The watch hands over courses that became expired, once each, and
// withdraws when they are gone before the student acknowledged.
class RecordingDelegate : public OVKExpiredCoursesInteractionDelegate {
public:
    std::vector<std::vector<std::string>> handed;
    int withdrawn = 0;
    std::function<void()> handler;
    void interactionWillRemoveExpiredCourses(OVKMonitorExpiredCoursesInteraction&, const std::vector<std::shared_ptr<OVKCourse>>& courses,
                                             std::function<void()> h) override {
        std::vector<std::string> names;
        for (const auto& c : courses) names.push_back(c->courseName());
        handed.push_back(names);
        handler = std::move(h);
    }
    void interactionNoLongerWantsToPromptCourseExpiration(OVKMonitorExpiredCoursesInteraction&) override { ++withdrawn; }
    void interactionDidEncounterError(OVKMonitorExpiredCoursesInteraction&, const vorn::Error&) override {}
};

class WatchTest : public settings_test::SettingsPaneTest {};

TEST_F(WatchTest, HandsOverNewlyExpiredOnce_WithdrawsWhenGone) {
    auto art = course("Art", 1);
    courses = {art, course("Physics", 2)};
    auto proxy = OVKPupilDaemonProxy::make();
    auto controller = std::make_shared<OVKCourseEnrollmentController>(proxy, std::weak_ptr<OVKCourseEnrollmentControllerDelegate>());
    controller->start();
    proxy->connect();
    ui.settle();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto watch = std::make_shared<OVKMonitorExpiredCoursesInteraction>(proxy, controller, delegate);
    ovk_backgroundQueue().addOperation(watch);
    ui.settle();
    EXPECT_TRUE(delegate->handed.empty());

    auto expired = course("Art", 1);
    expired->setStudentCredentialsAreValid(false);
    courses = {expired, course("Physics", 2)};
    controller->fetchCourses();
    ui.settle();
    ASSERT_EQ(delegate->handed.size(), 1u);
    EXPECT_EQ(delegate->handed[0], std::vector<std::string>{"Art"});
    // Still listed, still expired: never handed over twice.
    auto renamed = course("Physics", 2);
    renamed->setCourseName("Physics II");
    courses = {expired, renamed};
    controller->fetchCourses();
    ui.settle();
    EXPECT_EQ(delegate->handed.size(), 1u);
    EXPECT_EQ(delegate->withdrawn, 0);
    // Gone before the acknowledgement: the prompt is withdrawn.
    courses = {renamed};
    controller->fetchCourses();
    ui.settle();
    EXPECT_EQ(delegate->withdrawn, 1);
    watch->cancel();
    ui.settle();
    EXPECT_TRUE(watch->isFinished());
}

}  // namespace
