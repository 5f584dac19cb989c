// The join-classes and permission panes, opened from the root pane's rows.
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatures.h"
#include "PUPDeviceControlSettingViewController.h"
#include "PUPPermissionsViewController.h"
#include "SettingsPaneFixture.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"

using namespace settings_test;

namespace {

class SubPaneTest : public SettingsPaneTest {
protected:
    std::shared_ptr<OrvelleSettingsViewController> pane;
    std::shared_ptr<vorn::ui::NavigationController> navigation;
    std::shared_ptr<vorn::ui::Window> window;

    void open() {
        pane = OrvelleSettingsViewController::make();
        navigation = std::make_shared<vorn::ui::NavigationController>(pane);
        window = ui.show(navigation);
        ui.advanceBy(0.1);
    }
    template <class T> std::shared_ptr<T> top() const { return std::dynamic_pointer_cast<T>(navigation->topViewController()); }
};

TEST_F(SubPaneTest, JoinClasses_ManuallyMarksAtOnceAndSendsTheWholeConfiguration) {
    adHoc = vorn::Dictionary{{kOVKAdHocConfigurationAutoAssistEnabledKey, true}, {kOVKAdHocConfigurationAutoAssistModifiableKey, true}};
    open();
    ASSERT_TRUE(ui.tap("Join Classes"));
    ui.advanceBy(0.5);
    auto join = top<PUPDeviceControlSettingViewController>();
    ASSERT_TRUE(join);
    auto group = join->specifiers().front();
    EXPECT_EQ(group->checkedSpecifier()->name(), "Automatically");
    ui.snapshot(*window, "join-classes");
    ASSERT_TRUE(ui.tap("Manually"));
    ui.settle();
    EXPECT_EQ(group->checkedSpecifier()->name(), "Manually");
    EXPECT_EQ(group->footerText(), "Classes will need to be joined before teachers can control your Vessa.");
    EXPECT_EQ(pane->autoAttendDescription(), "Manually");
    ui.advanceBy(0.1);
    auto sent = daemon->last<OVKSetAdHocConfigurationRequest>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->configuration().boolean(kOVKAdHocConfigurationAutoAssistEnabledKey), false);
    EXPECT_EQ(sent->configuration().boolean(kOVKAdHocConfigurationAutoAssistModifiableKey), true);
}

TEST_F(SubPaneTest, Permission_AskSendsThree_NeverMarkedForTheAskBitAlone) {
    permissions = OVKFeaturePermissionsByFeature{{KWFeatureOrvelleLockDeviceAllowed, permission(2, true)}};
    open();
    ASSERT_TRUE(ui.tap("Lock Apps and Device"));
    ui.advanceBy(0.5);
    auto lock = top<PUPPermissionsViewController>();
    ASSERT_TRUE(lock);
    auto group = lock->specifiers().front();
    EXPECT_EQ(group->checkedSpecifier()->name(), "Never");
    EXPECT_EQ(group->footerText(), "Teachers can never lock your Vessa.");
    ASSERT_TRUE(ui.tap("Ask"));
    ui.advanceBy(0.1);
    EXPECT_EQ(group->checkedSpecifier()->name(), "Ask");
    EXPECT_EQ(group->footerText(), "You will be asked the next time a teacher wants to lock your Vessa.");
    ui.snapshot(*window, "permission-lock");
    auto sent = daemon->last<OVKSetCoursePermissionRequest>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->permission(), 3u);
    EXPECT_EQ(sent->feature(), KWFeatureOrvelleLockDeviceAllowed);
}

TEST_F(SubPaneTest, Permission_NoticeWhileNotModifiablePopsThePane) {
    permissions = OVKFeaturePermissionsByFeature{{KWFeatureOrvelleScreenObservationAllowed, permission(1, true)}};
    open();
    ASSERT_TRUE(ui.tap("Streva and View Screen"));
    ui.advanceBy(0.5);
    ASSERT_TRUE(top<PUPPermissionsViewController>());
    // A profile now forces the feature: the next fetch follows the notice.
    permissions = OVKFeaturePermissionsByFeature{{KWFeatureOrvelleScreenObservationAllowed, permission(1, false)}};
    daemon->server->postNotification(OVKStudentPermissionsDidChangeNotificationName);
    ui.advanceBy(1.1);
    ui.advanceBy(0.5);
    EXPECT_EQ(navigation->topViewController(), pane);
}

}  // namespace
