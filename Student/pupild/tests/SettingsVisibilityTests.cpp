// The settings-pane visibility: the rule over its determinants, the marking,
// idle-checking and transaction-taking decorators, the daemon's chain and the
// fetch and subscription operations, with observers that count changes.
#include "DaemonTestSupport.h"
#include "PUPConcreteSettingsUIVisibilityProvider.h"
#include "PUPDaemonBackedCourseInvitationBrowser.h"
#include "PUPIdleCheckingSettingsApp.h"
#include "PUPKIPTransaction.h"
#include "PUPMarkingSettingsUIVisibilityProvider.h"
#include "PUPTransactionTakingSettingsApp.h"

#include "OrvelleKit/OVKSettingsUIVisibilityRequests.h"
#include "Quendle/QNDError.h"

namespace {

// Counts the changes an observable reports.
struct ChangeCounter {
    int changes = 0;
    vorn::Observable<bool>* observed = nullptr;
    vorn::ObservationToken token;
    explicit ChangeCounter(vorn::Observable<bool>& value) : observed(&value) {
        token = value.addObserver(this, vorn::ObservingOptions::None, [this](const auto&) { ++changes; });
    }
    ~ChangeCounter() { observed->removeObserver(token); }
};

struct Flag : PUPHasEnrolledCoursesProviding, PUPSettingsAppStateProviding, PUPIdleStateProviding {
    vorn::Observable<bool> value{false};
    vorn::Observable<bool>& hasEnrolledCourses() override { return value; }
    vorn::Observable<bool>& settingsAppActive() override { return value; }
    vorn::Observable<bool>& idle() override { return value; }
};

struct Browser : PUPCourseInvitationBrowsing {
    vorn::Observable<bool> invitations{false};
    int starts = 0, stops = 0;
    void startBrowsingForCourseInvitations() override { ++starts; }
    void stopBrowsingForCourseInvitations() override { ++stops; }
    vorn::Observable<bool>& hasCourseInvitations() override { return invitations; }
};

struct Marker : OVKMarker {
    bool fails = false;
    mutable int creates = 0, deletes = 0;
    Marker() : OVKMarker("/nonexistent") {}
    vorn::Expected<void> createWithError() const override {
        ++creates;
        if (fails) return std::unexpected(vorn::Error("Test", 1));
        return {};
    }
    vorn::Expected<void> deleteWithError() const override {
        ++deletes;
        return {};
    }
};

struct Dependencies : PUPSettingsUIDependencies {
    std::shared_ptr<Flag> enrolled = std::make_shared<Flag>();
    std::shared_ptr<Flag> app;  // none: inactive
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
    std::shared_ptr<Marker> marker;
    std::shared_ptr<PUPCourseInvitationBrowsing> courseInvitationBrowser() override { return browser; }
    std::shared_ptr<PUPHasEnrolledCoursesProviding> hasEnrolledCoursesProvider() override { return enrolled; }
    std::shared_ptr<PUPSettingsAppStateProviding> settingsAppStateProvider() override { return app; }
    std::shared_ptr<OVKMarker> visibilityMarker() override { return marker; }
};

TEST(SettingsUIVisibility, TheRuleFollowsCoursesAndInvitationsAndBrowsesOnlyWhileTheAppIsActive) {
    auto deps = std::make_shared<Dependencies>();
    deps->app = std::make_shared<Flag>();
    PUPConcreteSettingsUIVisibilityProvider provider(deps);
    ChangeCounter counter(provider.settingsUIVisible());
    EXPECT_FALSE(provider.settingsUIVisible().get());
    EXPECT_EQ(deps->browser->starts, 0);
    deps->app->value = true;
    EXPECT_EQ(deps->browser->starts, 1);
    deps->enrolled->value = true;
    deps->browser->invitations = true;  // already visible: no second change
    EXPECT_TRUE(provider.settingsUIVisible().get());
    EXPECT_EQ(counter.changes, 1);
    deps->enrolled->value = false;
    deps->browser->invitations = false;
    EXPECT_FALSE(provider.settingsUIVisible().get());
    EXPECT_EQ(counter.changes, 2);
    deps->app->value = false;
    EXPECT_EQ(deps->browser->stops, 2);  // one at start (inactive), one now
}

TEST(SettingsUIVisibility, TheMarkingDecoratorReportsWhetherTheMarkerExists) {
    auto deps = std::make_shared<Dependencies>();
    deps->marker = std::make_shared<Marker>();
    deps->marker->fails = true;
    PUPConcreteSettingsUIVisibilityProvider provider(deps);
    EXPECT_NE(dynamic_cast<PUPMarkingSettingsUIVisibilityProvider*>(provider.baseProvider().get()), nullptr);
    EXPECT_EQ(deps->marker->deletes, 1);  // the initial value: not visible
    deps->enrolled->value = true;
    EXPECT_EQ(deps->marker->creates, 1);
    EXPECT_FALSE(provider.settingsUIVisible().get());  // the rule says visible, the marker failed
    deps->marker->fails = false;
    deps->enrolled->value = false;
    deps->enrolled->value = true;
    EXPECT_TRUE(provider.settingsUIVisible().get());
}

TEST(SettingsUIVisibility, TheAppStateDecoratorsFollowIdleAndHoldOneTransaction) {
    vorn::TestRunLoop loop;
    auto base = std::make_shared<Flag>();
    auto idle = std::make_shared<Flag>();
    PUPIdleCheckingSettingsApp idleChecking(base, idle);
    ChangeCounter counter(idleChecking.settingsAppActive());
    idle->value = true;
    base->value = true;
    EXPECT_FALSE(idleChecking.settingsAppActive().get());  // idle: NO whatever the base says
    idle->value = false;
    EXPECT_TRUE(idleChecking.settingsAppActive().get());
    EXPECT_EQ(counter.changes, 1);

    base->value = false;
    const auto before = PUPKIPTransaction::sharedTransaction().transactionCount();
    PUPTransactionTakingSettingsApp taking(base);
    base->value = true;
    EXPECT_TRUE(taking.holdsTransaction());
    EXPECT_EQ(PUPKIPTransaction::sharedTransaction().transactionCount(), before + 1);
    base->value = false;
    EXPECT_FALSE(taking.holdsTransaction());
    EXPECT_EQ(PUPKIPTransaction::sharedTransaction().transactionCount(), before);
}

struct Services : PUPCourseInvitationServices {
    std::vector<std::shared_ptr<OVKCourseInvitation>> invitations;
    int browses = 0;
    std::vector<std::shared_ptr<OVKCourseInvitation>> courseInvitations() const override { return invitations; }
    std::set<std::string> acceptedInvitationIdentifiers() const override { return {}; }
    vorn::Expected<void> acceptCourseInvitationWithIdentifier(const RKMControlGroupIdentifier&, const std::string&,
                                                              const vorn::Dictionary&) override {
        return {};
    }
    void startBrowsingForCourseInvitations() override { ++browses; }
    void stopBrowsingForCourseInvitations() override { --browses; }
    void acquireConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier&) override {}
    void releaseConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier&) override {}
};

TEST(SettingsUIVisibility, TheDaemonBackedBrowserMovesTheBrowseCountByOneAndFollowsInvitations) {
    vorn::TestRunLoop loop;
    auto services = std::make_shared<Services>();
    {
        PUPDaemonBackedCourseInvitationBrowser browser(services);
        browser.startBrowsingForCourseInvitations();
        browser.startBrowsingForCourseInvitations();
        EXPECT_EQ(services->browses, 1);
        services->invitations.push_back(std::make_shared<OVKCourseInvitation>());
        vorn::NotificationCenter::defaultCenter().post(OVKCourseInvitationsUpdatedNotificationName, nullptr, {});
        EXPECT_TRUE(browser.hasCourseInvitations().get());
        services->invitations.clear();  // the invitation ends
        vorn::NotificationCenter::defaultCenter().post(OVKCourseInvitationsUpdatedNotificationName, nullptr, {});
        EXPECT_FALSE(browser.hasCourseInvitations().get());
    }
    EXPECT_EQ(services->browses, 0);  // released: stopped
}

class SettingsVisibilityDaemonTest : public puptest::DaemonFixture {};

TEST_F(SettingsVisibilityDaemonTest, AHiddenRecordAloneIsNotVisibleAndTheFirstCourseNotifiesOnce) {
    auto local = connectLocal();  // the built-in local record is hidden
    local->session->setResultClasses(vorn::CodingClasses().add<OVKFetchSettingsUIVisibilityResultObject>());
    auto fetch = [&] {
        auto op = send(*local, std::make_shared<OVKFetchSettingsUIVisibilityRequest>());
        auto result = std::dynamic_pointer_cast<OVKFetchSettingsUIVisibilityResultObject>(op->resultObject());
        EXPECT_TRUE(result);
        return result && result->settingsUIVisible();
    };
    EXPECT_FALSE(fetch());
    auto posts = std::make_shared<puptest::OperationNotifications>();
    auto subscription = start(*local, std::make_shared<OVKSettingsUIVisibilitySubscriptionRequest>(), posts);
    ASSERT_TRUE(pumpUntil([&] { return posts->received.size() == 1; }));  // at once, though nothing changes
    EXPECT_EQ(posts->received[0].first, OVKSettingsUIVisibilityDidChangeNotificationName);
    EXPECT_EQ(posts->received[0].second.boolean(OVKSettingsUIVisibilityUserInfoKey), false);

    storeManagedCourses({RKMControlGroupIdentifier(vorn::UUID::random(), 4)});
    ASSERT_TRUE(pumpUntil([&] { return posts->received.size() == 2; }));
    EXPECT_EQ(posts->received[1].second.boolean(OVKSettingsUIVisibilityUserInfoKey), true);
    EXPECT_TRUE(fetch());
    loop.advanceBy(2);
    EXPECT_EQ(posts->received.size(), 2u);  // exactly once

    subscription->cancel();
    ASSERT_TRUE(pumpUntil([&] { return subscription->isEnded(); }));
    EXPECT_TRUE(subscription->error() && subscription->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    storeManagedCourses({});
    loop.advanceBy(2);
    EXPECT_EQ(posts->received.size(), 2u);  // no post after the end
}

}  // namespace
