// The app lock on the simulated device, with the simulated Tetherlock: moving
// a running lock from A to B, an app already locked, the unlock prompt first
// when a passcode is set, stopping while Tetherlock ends or never does (10 s
// on the manual clock), one did-apply across transfers, another session's
// stop or transfer refused, lockInApp of the URL and app requests, and the
// start-up clean-up of a restriction left behind.
#include "DeviceLockTestSupport.h"

#include "PUPAppLockClientRestrictions.h"
#include "PUPAppLockLongRunningOperation.h"
#include "PUPAppWhitelist.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPOpenAppOperation.h"
#include "PUPOpenURLOperation.h"
#include "PUPStartAppLockOperation.h"
#include "PUPStopAppLockOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSTetherlock.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/RKMOpenAppRequest.h"
#include "OrvelleKit/RKMOpenURLRequest.h"
#include "OrvelleKit/RKMStartAppLockRequest.h"
#include "OrvelleKit/RKMStopAppLockRequest.h"
#include "Quendle/QNDError.h"

namespace {

using vorn::Array;
using vorn::Dictionary;
using vorn::Value;


Value app(const std::string& identifier) { return Value(Dictionary{{vorn::kDSApplicationIdentifierKey, identifier}}); }

class AppLockTest : public puptest::DeviceLockFixture {
protected:
    std::vector<std::set<std::string>> restrictions;  // each change of the stored restriction's apps
    int applied = 0, removed = 0;
    vorn::NotificationCenter::ObserverToken appliedToken, removedToken;
    std::int32_t restrictionsToken = -1;

    void SetUp() override {
        DeviceLockFixture::SetUp();
        ASSERT_TRUE(vorn::DSDeviceState::update(
            {{vorn::kDSInstalledApplicationsKey, Array{app("com.quorvin.notes"), app("com.quorvin.reader"), app("com.quorvin.mobileharnel")}},
             {vorn::kDSURLHandlersKey, Dictionary{{"https", Array{Value("com.quorvin.mobileharnel")}}}},
             {vorn::kDSSceneLayoutKey, Array{Value(Dictionary{{vorn::kDSLayoutElementBundleIdentifierKey, "com.quorvin.notes"},
                                                              {vorn::kDSLayoutElementRoleKey, 1}})}}}));
        ASSERT_TRUE(waitFor([&] { return frontmost() == "com.quorvin.notes"; }));
        auto& notices = vorn::NotificationCenter::defaultCenter();
        appliedToken = notices.addObserver(kPUPDidApplyAppLockNotificationName, nullptr, [this](const vorn::Notification&) { ++applied; });
        removedToken = notices.addObserver(kPUPDidRemoveAppLockNotificationName, nullptr, [this](const vorn::Notification&) { ++removed; });
        auto token = vorn::SystemNotificationCenter::shared().registerObserver(
            KWProfileListChangedNotification, nullptr,
            [this](const vorn::SystemNotification&) { restrictions.push_back(vorn::DSTetherlock::allowedApplications()); });
        ASSERT_TRUE(token);
        restrictionsToken = *token;
    }
    void TearDown() override {
        (void)vorn::SystemNotificationCenter::shared().cancel(restrictionsToken);
        auto& notices = vorn::NotificationCenter::defaultCenter();
        notices.removeObserver(appliedToken);
        notices.removeObserver(removedToken);
        PUPAppWhitelist::sharedWhitelist().forceReset();
        DeviceLockFixture::TearDown();
    }
    static std::shared_ptr<RKMStartAppLockRequest> lockTo(const std::string& bundleIdentifier) {
        auto r = std::make_shared<RKMStartAppLockRequest>();
        r->setBundleIdentifier(bundleIdentifier);
        return r;
    }
    std::string frontmost() {
        auto apps = PUPDevice::currentDevice()->allOpenApplications();
        return apps && !apps->empty() ? apps->front() : "";
    }
    // The device reports a passcode (the managed configuration's connection belongs to the process's first root).
    void setPasscode() { PUPDevice::currentDevice()->setValueForKey(OVKDevicePasscodeEnabledKey, true); }
    // Runs until `op` ends, moving the manual clock on (Tetherlock ends on it).
    bool finishAdvancing(const std::shared_ptr<QNDOperation>& op) {
        for (int i = 0; i < 40 && !op->isEnded(); ++i) {
            loop.runUntil([&] { return op->isEnded(); }, 0.05);
            loop.advanceBy(0.5);
        }
        return op->isEnded();
    }
    bool tetherlock() const { return vorn::DSDeviceState::read().boolValue(vorn::kDSTetherlockActiveKey); }
    // A lock of `session` into `bundle`, in force: its long-running operation.
    std::shared_ptr<PUPAppLockLongRunningOperation> lockInto(const std::string& bundle, std::optional<RKMControlSessionIdentifier> session) {
        auto start = this->start<PUPStartAppLockOperation>(lockTo(bundle), std::move(session));
        if (!finish(start) || start->error()) {
            ADD_FAILURE() << (start->error() ? start->error()->description() : "not ended");
            return nullptr;
        }
        return start->appLockOperation();
    }
};

TEST_F(AppLockTest, AToB_TheWhitelistHoldsBothThenB_DidApplyOnce) {
    auto lock = lockInto("com.quorvin.notes", sessionA);
    ASSERT_TRUE(lock);
    ASSERT_TRUE(waitFor([&] { return tetherlock(); }));
    EXPECT_EQ(PUPAppWhitelist::sharedWhitelist().bundleIdentifiers(), std::set<std::string>{"com.quorvin.notes"});
    restrictions.clear();

    auto moved = start<PUPStartAppLockOperation>(lockTo("com.quorvin.reader"), sessionA);
    ASSERT_TRUE(finish(moved));
    EXPECT_EQ(moved->error(), std::nullopt);
    EXPECT_EQ(moved->appLockOperation(), lock);  // no second lock
    EXPECT_EQ(frontmost(), "com.quorvin.reader");
    ASSERT_TRUE(waitFor([&] { return PUPAppWhitelist::sharedWhitelist().bundleIdentifiers().size() == 1; }));
    EXPECT_EQ(PUPAppWhitelist::sharedWhitelist().bundleIdentifiers(), std::set<std::string>{"com.quorvin.reader"});
    ASSERT_TRUE(waitFor([&] { return restrictions.size() >= 2; }));
    EXPECT_EQ(restrictions.front(), (std::set<std::string>{"com.quorvin.notes", "com.quorvin.reader"}));
    EXPECT_EQ(restrictions.back(), std::set<std::string>{"com.quorvin.reader"});
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(tetherlock());

    // Already locked to the app in front: ends at once.
    auto again = start<PUPStartAppLockOperation>(lockTo("com.quorvin.reader"), sessionA);
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again->error(), std::nullopt);
    EXPECT_EQ(applied, 1);
}

TEST_F(AppLockTest, PasscodeSet_TheUnlockPromptFirst_TheRestrictionAfterTheUnlock) {
    setPasscode();
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, true}}));
    ASSERT_TRUE(waitFor([&] { return PUPDevice::currentDevice()->lockState() == 2; }));
    auto start = this->start<PUPStartAppLockOperation>(lockTo("com.quorvin.reader"), sessionA);
    loop.runUntilIdle();
    loop.advanceBy(1.0);
    EXPECT_FALSE(start->isEnded());
    EXPECT_TRUE(PUPAppWhitelist::sharedWhitelist().bundleIdentifiers().empty());  // not before the unlock
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, false}}));
    ASSERT_TRUE(finish(start));
    EXPECT_EQ(start->error(), std::nullopt);
    EXPECT_EQ(PUPAppWhitelist::sharedWhitelist().bundleIdentifiers(), std::set<std::string>{"com.quorvin.reader"});
    EXPECT_EQ(frontmost(), "com.quorvin.reader");
}

TEST_F(AppLockTest, Stop_TetherlockEnds404_OrNever106Over404AfterTenSeconds) {
    for (bool never : {false, true}) {
        SCOPED_TRACE(never ? "never ends" : "ends");
        ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSTetherlockExitDelayKey, never ? Value("never") : Value(0.5)}}));
        removed = 0;
        auto lock = lockInto("com.quorvin.notes", sessionA);
        ASSERT_TRUE(lock);
        ASSERT_TRUE(waitFor([&] { return tetherlock(); }));
        auto stop = start<PUPStopAppLockOperation>(std::make_shared<RKMStopAppLockRequest>(), sessionA);
        ASSERT_TRUE(waitFor([&] { return PUPAppWhitelist::sharedWhitelist().bundleIdentifiers().empty(); }));
        loop.runUntilIdle();
        EXPECT_FALSE(stop->isEnded());  // until Tetherlock ends
        loop.advanceBy(never ? 9.9 : 0.6);
        loop.runUntilIdle();
        EXPECT_EQ(stop->isEnded(), !never);
        if (never) loop.advanceBy(0.2);
        ASSERT_TRUE(finish(stop));
        EXPECT_EQ(stop->error(), std::nullopt);
        ASSERT_TRUE(lock->error());
        if (never) {
            EXPECT_EQ(lock->error()->domain, RKMErrorDomain);
            EXPECT_EQ(lock->error()->code, 106);
            const vorn::Error error = *lock->error();
            const auto* inner = error.userInfo.dictionary(vorn::kUnderlyingErrorKey);
            ASSERT_TRUE(inner);
            EXPECT_EQ(inner->integer("code"), 404) << error.description();
            ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSTetherlockActiveKey, false}}));  // Tetherlock let go at last
        } else {
            EXPECT_EQ(lock->error()->code, 404);
            EXPECT_FALSE(tetherlock());
        }
        EXPECT_EQ(removed, 1);
        EXPECT_FALSE(vorn::MCProfileConnection::clientRestrictions().find(OVKRestrictionClientAppLockIdentifier));
    }
}

TEST_F(AppLockTest, AnotherSessionsStopOrTransferIs120_TheLockStays) {
    auto lock = lockInto("com.quorvin.notes", sessionA);
    ASSERT_TRUE(lock);
    auto stop = start<PUPStopAppLockOperation>(std::make_shared<RKMStopAppLockRequest>(), sessionB);
    auto transfer = start<PUPStartAppLockOperation>(lockTo("com.quorvin.reader"), sessionB);
    auto open = start<PUPOpenAppOperation>([] {
        auto r = std::make_shared<RKMOpenAppRequest>();
        r->setBundleIdentifier("com.quorvin.reader");
        return r;
    }(), sessionB);
    for (const auto& op : std::vector<std::shared_ptr<QNDOperation>>{stop, transfer, open}) {
        ASSERT_TRUE(finish(op));
        ASSERT_TRUE(op->error());
        EXPECT_EQ(op->error()->code, 120);
        EXPECT_EQ(op->error()->userInfo.string(kOVKSessionIdentifierStringErrorKey), sessionA->stringValue());
    }
    loop.runUntilIdle();
    EXPECT_TRUE(lock->isExecuting());
    EXPECT_EQ(PUPAppWhitelist::sharedWhitelist().bundleIdentifiers(), std::set<std::string>{"com.quorvin.notes"});
}

TEST_F(AppLockTest, LockInApp_URLAndAppRequestsLockIntoTheirApp_ACancelledOpenCancelsItsLockStep) {
    auto url = std::make_shared<RKMOpenURLRequest>();
    url->setUrl("https://example.org/lesson");
    url->setLockInApp(true);
    auto open = start<PUPOpenURLOperation>(url, sessionA);
    ASSERT_TRUE(finish(open));
    EXPECT_EQ(open->error(), std::nullopt);
    EXPECT_FALSE(open->isExclusive());
    EXPECT_EQ(frontmost(), "com.quorvin.mobileharnel");
    EXPECT_EQ(PUPAppWhitelist::sharedWhitelist().bundleIdentifiers(), std::set<std::string>{"com.quorvin.mobileharnel"});
    auto lock = std::dynamic_pointer_cast<PUPAppLockLongRunningOperation>(PUPTaskOperation::runningTeacherLock());
    ASSERT_TRUE(lock);

    auto appRequest = std::make_shared<RKMOpenAppRequest>();
    appRequest->setBundleIdentifier("com.quorvin.reader");
    appRequest->setLockInApp(true);
    auto openApp = start<PUPOpenAppOperation>(appRequest, sessionA);
    ASSERT_TRUE(finish(openApp));
    EXPECT_EQ(openApp->error(), std::nullopt);
    EXPECT_EQ(frontmost(), "com.quorvin.reader");
    EXPECT_EQ(PUPTaskOperation::runningTeacherLock(), lock);  // moved, not a second lock

    // A lock step cut short by its open request's cancellation leaves no lock.
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, true}}));
    auto stopped = start<PUPStopAppLockOperation>(std::make_shared<RKMStopAppLockRequest>(), sessionA);
    ASSERT_TRUE(finishAdvancing(stopped));
    setPasscode();
    auto cut = start<PUPOpenAppOperation>(appRequest, sessionA);
    ASSERT_TRUE(waitFor([&] { return PUPTaskOperation::runningTeacherLock() != nullptr; }));
    loop.runUntilIdle();
    cut->cancel();
    ASSERT_TRUE(finish(cut));
    EXPECT_EQ(cut->error()->code, 404);
    ASSERT_TRUE(waitFor([&] { return PUPTaskOperation::runningTeacherLock() == nullptr; }));
    EXPECT_TRUE(PUPAppWhitelist::sharedWhitelist().bundleIdentifiers().empty());
}

TEST_F(AppLockTest, AStartClearsARestrictionLeftBehind) {
    // An earlier process's lock, which this process's whitelist knows nothing of.
    PUPAppLockClientRestrictions leftover({"com.quorvin.notes"});
    std::optional<vorn::Error> error;
    ASSERT_TRUE(leftover.applyWithError(error));
    ASSERT_TRUE(vorn::MCProfileConnection::clientRestrictions().find(OVKRestrictionClientAppLockIdentifier));
    PUPDaemon::Options options;
    options.configurationManager = manager;
    options.defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs");
    options.postSystemNotification = [](const std::string&) {};
    options.clearStaleLocks = true;
    auto daemon = PUPDaemon::make(std::move(options));
    EXPECT_FALSE(vorn::MCProfileConnection::clientRestrictions().find(OVKRestrictionClientAppLockIdentifier));
}

}  // namespace
