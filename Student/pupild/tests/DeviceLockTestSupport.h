// The teacher's lock in tests: a lock-screen host that records what the
// monitor asks of it and names this process as the host, so the test posts
// the plug-in's notices itself; two teachers' sessions and a local one; the
// lock notices of the device counted.
#pragma once

#include "AskTestSupport.h"
#include "ConfigurationTestSupport.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPDeviceLockProvider.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPExclusiveOperationManager.h"
#include "PUPLockLongRunningOperation.h"
#include "PUPManagementLockOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSTetherlock.h"
#include "Foundation/NotificationCenter.h"
#include "KIP/SystemNotificationCenter.h"
#include "OrvelleKit/OVKLockScreenHost.h"
#include "OrvelleKit/OVKOrvelleLockScreenMonitor_Vorn.h"
#include "OrvelleKit/RKMManagementLockRequest.h"
#include "OrvelleKit/RKMManagementUnlockRequest.h"

#include <unistd.h>

namespace puptest {

struct RecordingLockScreenHost : OVKLockScreenHost {
    std::vector<std::pair<std::string, vorn::Dictionary>> enabled;
    std::vector<std::string> disabled;
    bool showing = false;
    vorn::Expected<void> enablePlugin(const std::string& bundle, const vorn::Dictionary& context) override {
        enabled.emplace_back(bundle, context);
        showing = true;
        return {};
    }
    vorn::Expected<void> disablePlugin(const std::string& bundle) override {
        disabled.push_back(bundle);
        showing = false;
        return {};
    }
    std::optional<pid_t> hostProcessIdentifier() const override { return ::getpid(); }
    bool isPluginEnabled(const std::string&) const override { return showing; }
    std::size_t enabledCount() const { return enabled.size(); }
};

class DeviceLockFixture : public ConfigurationFixture {
protected:
    RecordedAlerts alerts;
    std::shared_ptr<SetAuthenticator> tokens = std::make_shared<SetAuthenticator>();
    std::shared_ptr<QueueDelegate> delegate = std::make_shared<QueueDelegate>();
    std::shared_ptr<PUPControlGroupEnrollmentRecord> record;
    std::unique_ptr<vorn::SystemNotificationCenter> center;
    std::shared_ptr<RecordingLockScreenHost> host = std::make_shared<RecordingLockScreenHost>();
    std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> monitor;
    std::optional<RKMControlSessionIdentifier> sessionA, sessionB;
    std::vector<vorn::Dictionary> didLock;
    int didUnlockCount = 0;
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation;
    vorn::NotificationCenter::ObserverToken lockToken, unlockToken;

    void SetUp() override {
        ConfigurationFixture::SetUp();
        ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, false}, {vorn::kDSScreenBlankedKey, 0}}, false));
        record = setRegime({PUPControlGroupEnrollmentRecord::Managed}).at(0);
        tokens->tokens.insert("S1");
        center = std::make_unique<vorn::SystemNotificationCenter>(root + "/run/notify");
        deviceObservation = PUPDevicePropertyObservationToken::make("test", true);  // the device's values stay live
        monitor = OVKOrvelleLockScreenMonitor_Vorn::make(host, *center);
        PUPLockLongRunningOperation::setLockScreenMonitor(monitor);
        sessionA = RKMControlSessionIdentifier(record->groupIdentifier(), OVKRemoteEndpoint::initWithString("127.0.0.1:4711"));
        sessionB = RKMControlSessionIdentifier(record->groupIdentifier(), OVKRemoteEndpoint::initWithString("127.0.0.1:4712"));
        auto& notices = vorn::NotificationCenter::defaultCenter();
        lockToken = notices.addObserver(kPUPLockLongRunningOperationDidLockNotification, nullptr,
                                        [this](const vorn::Notification& n) { didLock.push_back(n.userInfo); });
        unlockToken = notices.addObserver(kPUPLockLongRunningOperationDidUnlockNotification, nullptr,
                                          [this](const vorn::Notification&) { ++didUnlockCount; });
    }
    void TearDown() override {
        // Nothing of one test may hold the device for the next.
        for (const auto& op : PUPExclusiveOperationManager::sharedManager()->exclusiveOperations()) op->cancel();
        for (int i = 0; i < 50 && !PUPExclusiveOperationManager::sharedManager()->exclusiveOperations().empty(); ++i) {
            loop.runUntil([] { return false; }, 0.01);
            loop.advanceBy(1.0);  // an app lock waits for Tetherlock on the manual clock
        }
        EXPECT_TRUE(PUPExclusiveOperationManager::sharedManager()->exclusiveOperations().empty());
        loop.runUntilIdle();
        vorn::DSTetherlock::shared().unfollow();
        auto& notices = vorn::NotificationCenter::defaultCenter();
        notices.removeObserver(lockToken);
        notices.removeObserver(unlockToken);
        PUPLockLongRunningOperation::setLockScreenMonitor(nullptr);
        deviceObservation.reset();
        loop.runUntilIdle();
        EXPECT_EQ(PUPDevice::currentDevice()->observerCount(), 0u);  // nothing keeps the device observed
        monitor.reset();
        center.reset();
        ConfigurationFixture::TearDown();
    }

    std::shared_ptr<PUPTaskOperationContext> context(std::optional<RKMControlSessionIdentifier> session, bool local = false) {
        PUPTaskOperationContext::Parameters p;
        p.configurationManager = manager;
        p.sessionIdentifier = std::move(session);
        p.isLocalSession = local;
        p.enrollmentRecord = record;
        p.tokenAuthenticator = tokens;
        p.sessionToken = "S1";
        return std::make_shared<PUPTaskOperationContext>(std::move(p));
    }
    template <class Operation>
    std::shared_ptr<Operation> start(std::shared_ptr<vorn::Coding> request, std::optional<RKMControlSessionIdentifier> session,
                                     bool local = false) {
        std::optional<vorn::Error> invalid;
        EXPECT_TRUE(Operation::validateRequest(request, invalid)) << (invalid ? invalid->description() : "");
        auto op = std::make_shared<Operation>(std::move(request), context(std::move(session), local), delegate);
        delegate->queue->addOperation(op);
        return op;
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 10.0) { return loop.runUntil(done, seconds); }
    bool finish(const std::shared_ptr<QNDOperation>& op) { return waitFor([&] { return op->isEnded(); }); }

    static std::shared_ptr<RKMManagementLockRequest> lockRequest(std::string label, std::optional<std::string> passcode) {
        auto r = std::make_shared<RKMManagementLockRequest>();
        r->setLockedByLabel(std::move(label));
        if (passcode) r->setPasscode(*passcode);
        return r;
    }
    // The plug-in's notices, as the lock-screen host's process posts them.
    void post(const char* name, bool visibleAfter) {
        ASSERT_FALSE(center->post(name));
        ASSERT_TRUE(waitFor([&] { return monitor->orvelleLockScreenVisible.get() == visibleAfter; }));
        loop.runUntilIdle();
    }
    void appear() { post(OVKLockScreenPluginDidAppearNotification, true); }
    void wantsDismissal() { post(OVKLockScreenPluginWantsDismissalNotification, false); }
    // A lock of `session` shown and in force; its long-running operation.
    std::shared_ptr<PUPLockLongRunningOperation> lockAndWait(std::optional<RKMControlSessionIdentifier> session, std::string passcode) {
        const auto before = host->enabledCount();
        auto request = start<PUPManagementLockOperation>(lockRequest("Ms Smith", std::move(passcode)), std::move(session));
        if (!waitFor([&] { return host->enabledCount() > before; })) return nullptr;
        appear();
        if (!finish(request) || request->error()) return nullptr;
        return request->lockOperation();
    }
};

}  // namespace puptest
