// The root pane against a scripted daemon: stored state first, then the
// daemon's; the rows by configuration type, supervision, expiry and
// permissions; migrations; the debounced permission refetch; optimistic
// setters and their errors.
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleSettingsStoredPermissions.h"
#include "PUPCourseCell.h"
#include "PUPLabelTableViewCell.h"
#include "SettingsPaneFixture.h"
#include "UI/AlertController.h"
#include "UI/DelayedPerform.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"

using namespace settings_test;
using vorn::ui::AlertController;
using Layout = std::vector<std::string>;

namespace {

const std::string kIntro = "";
const Layout kTypeZero = {"[]", "[Classes]", "No Classes"};

class RootPaneTest : public SettingsPaneTest {
protected:
    std::shared_ptr<OrvelleSettingsViewController> pane;
    std::shared_ptr<vorn::ui::Window> window;

    void open() {
        pane = OrvelleSettingsViewController::make();
        window = ui.show(std::make_shared<vorn::ui::NavigationController>(pane));
        ui.settle();
    }
    std::shared_ptr<AlertController> alert() const { return std::dynamic_pointer_cast<AlertController>(pane->presentedViewController()); }
    void tapAlert(const std::string& title) {
        auto shown = alert();
        ASSERT_TRUE(shown);
        for (const auto& action : shown->actions())
            if (action->title() == title) return shown->tapAction(*action), ui.advanceBy(0.5);
        FAIL() << "no action " << title;
    }
    void setBothFeatures(std::uint64_t lockValue, bool lockModifiable, std::uint64_t screenValue, bool screenModifiable) {
        permissions = OVKFeaturePermissionsByFeature{{KWFeatureOrvelleLockDeviceAllowed, permission(lockValue, lockModifiable)},
                                                     {KWFeatureOrvelleScreenObservationAllowed, permission(screenValue, screenModifiable)}};
    }
};

TEST_F(RootPaneTest, FreshRoot_ShowsTypeZeroRowsThenTheDaemons) {
    type = 2;
    adHoc = vorn::Dictionary{{kOVKAdHocConfigurationAutoAssistEnabledKey, true}, {kOVKAdHocConfigurationAutoAssistModifiableKey, true}};
    setBothFeatures(1, true, 3, true);
    courses = {course("Biology", 1)};
    pane = OrvelleSettingsViewController::make();
    EXPECT_EQ(layout(*pane), kTypeZero);  // before the daemon answers
    window = ui.show(std::make_shared<vorn::ui::NavigationController>(pane));
    ui.advanceBy(0.1);
    EXPECT_EQ(layout(*pane), (Layout{"[]", "[Classes]", "Biology", "[]", "Join Classes", "[ALLOW TEACHER TO]", "Lock Apps and Device",
                                     "Streva and View Screen"}));
    EXPECT_EQ(pane->autoAttendDescription(), "Automatically");
    EXPECT_EQ(defaults->integerForKey(kOrvelleSettingsStoreOrvelleConfigurationTypeKey), 2);
    EXPECT_TRUE(defaults->boolForKey(kOrvelleSettingsStoreAutoAssistEnabledKey));
    ui.snapshot(*window, "root");
}

struct ListCase {
    const char* name;
    std::uint64_t type;
    bool supervised;
    bool firstExpired;   // fewer valid than trusted teacher certificates, student credentials invalid
    bool joinModifiable;
    bool lockModifiable, screenModifiable;
    Layout expected;
};

TEST_F(RootPaneTest, Rows_FollowTypeSupervisionExpiryAndModifiable) {
    const std::string warning = "[]";
    const ListCase cases[] = {
        {"managed unsupervised", 1, false, true, true, true, true, {"[]"}},
        {"managed supervised expired", 1, true, true, false, false, false,
         {"[]", "[Teacher Authorization Expired]", kExpiredInstructorAuthorizationIdentifier, "[Student Authorization Expired]",
          kExpiredStudentAuthorizationIdentifier, "[Classes]", "Art", "Physics"}},
        {"ad hoc expired shows no expiry", 2, true, true, false, false, false, {"[]", "[Classes]", "Art", "Physics"}},
        {"roster, join modifiable", 4, false, false, true, false, false, {"[]", "[Classes]", "Art", "Physics", "[]", "Join Classes"}},
        {"lock feature only", 0, true, false, false, true, false, {"[]", "[Classes]", "Art", "Physics", "[ALLOW TEACHER TO]", "Lock Apps and Device"}},
        {"screen feature only", 6, true, false, false, false, true,
         {"[]", "[Classes]", "Art", "Physics", "[ALLOW TEACHER TO]", "Streva and View Screen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSupervised(c.supervised);
        type = c.type;
        adHoc = vorn::Dictionary{{kOVKAdHocConfigurationAutoAssistModifiableKey, c.joinModifiable}};
        setBothFeatures(1, c.lockModifiable, 1, c.screenModifiable);
        auto art = course("Art", 1);
        if (c.firstExpired) {
            art->setTrustedCertificatePersistentIDs({vorn::Data{1}, vorn::Data{2}});
            art->setValidTrustedCertificatePersistentIDs({vorn::Data{1}});
            art->setStudentCredentialsAreValid(false);
        }
        courses = {art, course("Physics", 2)};
        open();
        EXPECT_EQ(layout(*pane), c.expected);
        pane.reset();
        window.reset();
        ui.settle();
    }
}

TEST_F(RootPaneTest, PermissionsMissing_NoPermissionGroup) {
    permissions.reset();  // the fetch fails
    type = 0;
    open();
    EXPECT_FALSE(pane->permissionsByFeature());
    EXPECT_EQ(layout(*pane), kTypeZero);
}

struct MigrationCase {
    const char* name;
    std::optional<bool> older;
    std::optional<std::int64_t> stored;
    std::uint64_t expected;
};

TEST_F(RootPaneTest, StoredType_MigratesTheOlderKeyAndRemovesRetiredOnes) {
    const MigrationCase cases[] = {
        {"nothing", std::nullopt, std::nullopt, 0},
        {"older YES", true, std::nullopt, 2},
        {"older NO", false, std::nullopt, 1},
        {"older wins over new", true, 4, 2},
        {"new key", std::nullopt, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)defaults->removeObjectForKey(kOrvelleSettingsStoreOrvelleConfigurationTypeKey);
        if (c.older) (void)defaults->setObject(vorn::Value(*c.older), kOrvelleSettingsStoreOrvelleFeaturesConfigurableKey);
        if (c.stored) (void)defaults->setObject(vorn::Value(*c.stored), kOrvelleSettingsStoreOrvelleConfigurationTypeKey);
        (void)defaults->setObject(vorn::Value(true), "OrvelleSettingsStoreCloudSyncingEnabledKey");
        auto made = OrvelleSettingsViewController::make();  // no settle: the daemon has not answered
        EXPECT_EQ(made->orvelleConfigurationType(), c.expected);
        EXPECT_FALSE(defaults->objectForKey(kOrvelleSettingsStoreOrvelleFeaturesConfigurableKey));
        EXPECT_FALSE(defaults->objectForKey("OrvelleSettingsStoreCloudSyncingEnabledKey"));
        if (c.older && !c.stored) {
            EXPECT_FALSE(defaults->objectForKey(kOrvelleSettingsStoreOrvelleConfigurationTypeKey));
        }
        made.reset();
        ui.settle();
    }
}

TEST_F(RootPaneTest, StoredPermissions_TamperedOrForeignValueReadsAsNone) {
    // A value the pane wrote reads back.
    auto stored = std::make_shared<OrvelleSettingsStoredPermissions>();
    stored->setPermissionsByFeature({{KWFeatureOrvelleLockDeviceAllowed, permission(3, true)}});
    OVKSecureCodedUserDefaultsObject object(defaults, kOrvelleSettingsStorePermissionsByFeatureKey, OrvelleSettingsStoredPermissions::allowedClasses());
    ASSERT_TRUE(object.setValue(stored));
    EXPECT_EQ(OrvelleSettingsViewController::make()->permissionsForFeature(KWFeatureOrvelleLockDeviceAllowed), 3u);
    ui.settle();
    // Garbage, and an archive of another class, read as none.
    for (auto value : {vorn::Value(vorn::Data{0xde, 0xad}), vorn::Value("text")}) {
        (void)defaults->setObject(value, kOrvelleSettingsStorePermissionsByFeatureKey);
        EXPECT_FALSE(OrvelleSettingsViewController::make()->permissionsByFeature());
        ui.settle();
    }
    ASSERT_TRUE(object.setValue(course("Art", 1)));
    EXPECT_FALSE(OrvelleSettingsViewController::make()->permissionsByFeature());
    ui.settle();
}

TEST_F(RootPaneTest, PermissionNoticeBurst_GivesOneFetchOneSecondAfterTheLast) {
    setBothFeatures(1, true, 1, true);
    open();
    const int before = daemon->count("OVKFetchCoursePermissionsRequest");
    for (int i = 0; i < 3; ++i) {
        daemon->server->postNotification(OVKStudentPermissionsDidChangeNotificationName);
        ui.advanceBy(i < 2 ? 0.3 : 0.0);
    }
    ui.advanceBy(0.99);  // 1.59 s after the first notice
    EXPECT_EQ(daemon->count("OVKFetchCoursePermissionsRequest"), before);
    ui.advanceBy(0.02);
    EXPECT_EQ(daemon->count("OVKFetchCoursePermissionsRequest"), before + 1);
    ui.advanceBy(5);
    EXPECT_EQ(daemon->count("OVKFetchCoursePermissionsRequest"), before + 1);
}

TEST_F(RootPaneTest, OtherNoticesDoNothing_ConfigurationNoticeRefreshesAll) {
    open();
    const auto before = daemon->received.size();
    daemon->server->postNotification("com.quorvin.pupild.somethingelse");
    ui.advanceBy(2);
    EXPECT_EQ(daemon->received.size(), before);
    daemon->server->postNotification("com.quorvin.pupild.configuration.didchange");
    ui.advanceBy(0.1);
    EXPECT_EQ(daemon->count("OVKFetchConfigurationTypeRequest"), 2);
    EXPECT_EQ(daemon->count("OVKFetchAdHocConfigurationRequest"), 2);
    EXPECT_EQ(daemon->count("OVKFetchCoursePermissionsRequest"), 2);
    EXPECT_EQ(daemon->count("OVKFetchCoursesRequest"), 2);
}

TEST_F(RootPaneTest, PermissionValues_ReadAsNeverAlwaysNeverAsk) {
    const char* expected[] = {"Never", "Always", "Never", "Ask"};
    for (std::uint64_t value = 0; value < 4; ++value) {
        SCOPED_TRACE(value);
        setBothFeatures(value, true, 0, false);
        open();
        auto row = pane->specifierForID(KWFeatureOrvelleLockDeviceAllowed);
        ASSERT_TRUE(row);
        EXPECT_EQ(pane->permissionsDescriptionForSpecifier(*row), expected[value]);
        pane.reset();
        window.reset();
        ui.settle();
    }
}

TEST_F(RootPaneTest, SetPermission_OptimisticThenDaemonValueAfterRefusal) {
    setBothFeatures(1, true, 1, true);
    open();
    daemon->replies["OVKSetCoursePermissionRequest"] = [](const vorn::Coding&) { return Reply{nullptr, vorn::Error("OVKErrorDomain", 111)}; };
    pane->setPermissions(3, KWFeatureOrvelleLockDeviceAllowed);
    EXPECT_EQ(pane->permissionsForFeature(KWFeatureOrvelleLockDeviceAllowed), 3u);  // at once
    ui.advanceBy(0.1);
    auto sent = daemon->last<OVKSetCoursePermissionRequest>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->permission(), 3u);
    EXPECT_EQ(pane->permissionsForFeature(KWFeatureOrvelleLockDeviceAllowed), 1u);  // fetched again, no alert
    EXPECT_FALSE(alert());
}

TEST_F(RootPaneTest, Manually_ReadsAtOnce_RefusalAlertsThenRestoresAfterOK) {
    adHoc = vorn::Dictionary{{kOVKAdHocConfigurationAutoAssistEnabledKey, true}, {kOVKAdHocConfigurationAutoAssistModifiableKey, true}};
    open();
    daemon->replies["OVKSetAdHocConfigurationRequest"] = [](const vorn::Coding&) { return Reply{nullptr, vorn::Error("OVKErrorDomain", 2)}; };
    pane->setAutoAssistEnabled(false);
    EXPECT_EQ(pane->autoAttendDescription(), "Manually");
    EXPECT_FALSE(defaults->boolForKey(kOrvelleSettingsStoreAutoAssistEnabledKey));
    ui.advanceBy(0.5);
    auto sent = daemon->last<OVKSetAdHocConfigurationRequest>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->configuration().boolean(kOVKAdHocConfigurationAutoAssistModifiableKey), true);  // the whole dictionary
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), "Error");
    ui.snapshot(*window, "alert-error");
    EXPECT_EQ(pane->autoAttendDescription(), "Manually");  // until OK
    tapAlert("OK");
    EXPECT_EQ(pane->autoAttendDescription(), "Automatically");
}

TEST_F(RootPaneTest, CancelledSet_KeepsTheOptimisticValueSilently) {
    adHoc = vorn::Dictionary{{kOVKAdHocConfigurationAutoAssistEnabledKey, true}, {kOVKAdHocConfigurationAutoAssistModifiableKey, true}};
    open();
    daemon->replies["OVKSetAdHocConfigurationRequest"] = [](const vorn::Coding&) { return Reply{nullptr, QNDErrorWithCodeAndUserInfo(404)}; };
    pane->setAutoAssistEnabled(false);
    ui.advanceBy(0.5);
    EXPECT_FALSE(alert());
    EXPECT_EQ(pane->autoAttendDescription(), "Manually");
}

TEST_F(RootPaneTest, ResultOfTheWrongClass_IsAnError) {
    daemon->replies["OVKFetchConfigurationTypeRequest"] = [](const vorn::Coding&) {
        return Reply{std::make_shared<OVKFetchAdHocConfigurationResultObject>(), {}};
    };
    (void)defaults->setObject(vorn::Value(std::int64_t{4}), kOrvelleSettingsStoreOrvelleConfigurationTypeKey);
    open();
    ui.advanceBy(0.1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), "Error");
    EXPECT_EQ(pane->orvelleConfigurationType(), 4u);  // the stored value stays
}

TEST_F(RootPaneTest, EqualAdHocConfiguration_PostsAndStoresButDoesNotRebuild) {
    adHoc = vorn::Dictionary{{kOVKAdHocConfigurationAutoAssistModifiableKey, true}};
    open();
    int posts = 0;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(OVKSettingsBundleAdHocConfigurationDidChangeNotificationName, nullptr,
                                                                       [&](const vorn::Notification&) { ++posts; });
    auto before = pane->specifiers();
    pane->setAdHocConfiguration(adHoc);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(pane->specifiers(), before);  // same row objects: not rebuilt
    pane->setOrvelleConfigurationType(pane->orvelleConfigurationType());
    EXPECT_NE(pane->specifiers(), before);  // a type result always rebuilds
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RootPaneTest, ReleasedPane_LeavesNoDelayedFetchBehind) {
    pane = OrvelleSettingsViewController::make();  // not in a window, so releasing it ends it
    ui.settle();
    daemon->server->postNotification(OVKStudentPermissionsDidChangeNotificationName);
    ui.settle();
    EXPECT_TRUE(vorn::ui::DelayedPerform::isPending(pane.get(), "fetchCoursePermissions"));
    const int before = daemon->count("OVKFetchCoursePermissionsRequest");
    std::weak_ptr<OrvelleSettingsViewController> weak = pane;
    pane.reset();
    EXPECT_TRUE(weak.expired());
    ui.advanceBy(2);
    EXPECT_EQ(daemon->count("OVKFetchCoursePermissionsRequest"), before);
}

TEST_F(RootPaneTest, RestartedDaemon_ReconnectsAndRefreshes) {
    open();
    const int before = daemon->count("OVKFetchConfigurationTypeRequest");
    // The daemon goes away and a new one comes: the session is unknown to it.
    auto old = daemon;
    daemon = std::make_shared<ScriptedDaemon>();
    daemon->replies = old->replies;
    daemon->start();
    old->server->invalidate();
    old.reset();
    ui.advanceBy(0.1);
    EXPECT_EQ(daemon->count("OVKFetchConfigurationTypeRequest"), 0);
    ui.advanceBy(1.0);  // the first back-off
    EXPECT_EQ(before, 1);
    EXPECT_EQ(daemon->count("OVKFetchConfigurationTypeRequest"), 1);
    EXPECT_EQ(daemon->count("OVKFetchCoursesRequest"), 1);
    EXPECT_TRUE(pane->studentProxy()->isConnected());
}

TEST_F(RootPaneTest, ExpiredFirstCourse_CellsCarryTheCertificateTexts) {
    setSupervised(true);
    type = 1;
    auto art = course("Art", 1);
    art->setTrustedCertificatePersistentIDs({vorn::Data{1}, vorn::Data{2}, vorn::Data{3}});
    art->setValidTrustedCertificatePersistentIDs({vorn::Data{1}});
    art->setStudentCredentialsAreValid(false);
    courses = {art, course("Physics", 2)};
    open();
    ui.advanceBy(0.1);
    std::vector<std::string> texts;
    int enrolled = 0;
    for (const auto& cell : pane->table()->visibleCells()) {
        if (auto label = std::dynamic_pointer_cast<PUPLabelTableViewCell>(cell)) texts.push_back(label->labelText());
        if (auto row = std::dynamic_pointer_cast<PUPCourseCell>(cell)) enrolled += row->courseStatus() == PUPCourseCell::Enrolled;
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("2 teacher authorization certificates have expired.", 0), 0u);
    EXPECT_EQ(texts[1].rfind("Your student authorization certificate has expired.", 0), 0u);
    EXPECT_EQ(enrolled, 2);
    // The watch that runs while the pane shows asks about the expired course, once.
    ui.advanceBy(0.5);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), "“Art” Has Expired");
    ui.snapshot(*window, "alert-expired-course");
    tapAlert("OK");
    ui.advanceBy(1.0);
    EXPECT_FALSE(alert());
    ui.snapshot(*window, "root-expired");
}

TEST_F(RootPaneTest, Invitations_GroupByCountOnlyForTypesWithoutManagedOrRoster) {
    struct Case {
        std::uint64_t type;
        int count;
        Layout expected;
    };
    const Case cases[] = {
        {0, 1, {"[]", "[NEW CLASS INVITATION]", "Add Chemistry", "[Classes]", "No Classes"}},
        {2, 3, {"[]", "[NEW CLASS INVITATIONS]", "Add Chemistry", "Add Drama", "Add Latin", "[Classes]", "No Classes"}},
        {4, 3, {"[]", "[Classes]", "No Classes"}},
        {3, 1, {"[]", "[Classes]", "No Classes"}},
    };
    const char* names[] = {"Chemistry", "Drama", "Latin"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        type = c.type;
        invitations.clear();
        for (int i = 0; i < c.count; ++i) invitations.push_back(invitation(names[i], 10 + i));
        open();
        EXPECT_EQ(layout(*pane), c.expected);
        pane.reset();
        window.reset();
        ui.settle();
    }
}

TEST_F(RootPaneTest, Invitations_AcceptedWaitsForTheTeacher_FailureAlertsAndShowsTheInvitationAgain) {
    invitations = {invitation("Chemistry", 10), invitation("Drama", 11)};
    accepted = {invitations[0]->courseIdentifier()->stringValue()};
    open();
    ui.advanceBy(0.1);
    auto statusOf = [&](const std::string& title) -> std::int64_t {
        for (const auto& cell : pane->table()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<PUPCourseCell>(cell); row && row->textLabel()->text() == title) return row->courseStatus();
        return -1;
    };
    EXPECT_EQ(statusOf("Add Chemistry"), PUPCourseCell::InvitationAccepted);
    EXPECT_EQ(statusOf("Add Drama"), PUPCourseCell::Invitation);
    ui.snapshot(*window, "root-invitations");
    // The teacher refuses: the browse reports it with the framework's reason.
    ASSERT_EQ(daemon->open.size(), 1u);
    accepted.clear();
    daemon->open[0]->postNotification(OVKCourseInvitationDidFailNotificationName,
                                      {{OVKCourseInvitationIdentifierUserInfoKey, invitations[0]->courseIdentifier()->stringValue()},
                                       {OVKCourseInvitationLocalizedReasonUserInfoKey, "The pin code was not correct."}});
    ui.advanceBy(0.5);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), "Failed To Enroll");
    EXPECT_EQ(alert()->message(), "The pin code was not correct.");
    tapAlert("OK");
    EXPECT_EQ(statusOf("Add Chemistry"), PUPCourseCell::Invitation);
}

TEST_F(RootPaneTest, CourseRow_FindsItsCourseByIdentifier_MissingOneShowsEnrolled) {
    courses = {course("Art", 1), course("Physics", 2)};
    open();
    ui.advanceBy(0.1);
    // The list changes under rows that are still on screen: Physics is gone.
    courses = {course("Art", 1)};
    pane->enrollmentController()->fetchCourses();
    ui.advanceBy(0.1);
    for (const auto& cell : pane->table()->visibleCells())
        if (auto row = std::dynamic_pointer_cast<PUPCourseCell>(cell)) {
            EXPECT_EQ(row->courseStatus(), PUPCourseCell::Enrolled);
            EXPECT_FALSE(row->isObserving());
        }
    EXPECT_EQ(layout(*pane), (Layout{"[]", "[Classes]", "Art"}));
}

TEST(ExpiredInstructorText, ByTrustedAndValid) {
    EXPECT_EQ(OrvelleSettingsViewController::expiredInstructorAuthorizationText(1, 0).rfind("The teacher authorization certificate", 0), 0u);
    EXPECT_EQ(OrvelleSettingsViewController::expiredInstructorAuthorizationText(3, 1).rfind("2 teacher authorization certificates", 0), 0u);
    EXPECT_EQ(OrvelleSettingsViewController::expiredInstructorAuthorizationText(3, 0).rfind("All teacher authorization", 0), 0u);
}

}  // namespace
