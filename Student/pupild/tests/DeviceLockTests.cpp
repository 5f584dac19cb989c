// The teacher's lock on the simulated device: passcode checks, the lock shown
// through OrvelleKit's monitor (the plug-in's notices posted by this process,
// which the fake host names as the lock-screen host), the student's passcode,
// unlocks of the locking and of another session (120), cancellations that
// leave nothing behind, waiting for an unlock, and the ask removing only its
// own session's lock.
#include "AskTestSupport.h"
#include "ConfigurationTestSupport.h"
#include "DeviceLockTestSupport.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPDeviceLockProvider.h"
#include "PUPManagementUnlockOperation.h"
#include "PUPWaitForUnlockOperation.h"
#include "PUPWakeScreenOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "OrvelleKit/OVKWaitForUnlockRequest.h"
#include "OrvelleKit/OVKWakeScreenRequest.h"
#include "Quendle/QNDError.h"

namespace {

using puptest::DeviceLockFixture;

TEST_F(DeviceLockFixture, Passcodes_EmptyAbsentOrFourASCIIDigits) {
    struct Row {
        const char* name;
        std::optional<std::string> passcode;
        bool valid;
    };
    const std::vector<Row> rows = {
        {"empty", "", true},          {"absent", std::nullopt, true}, {"four digits", "1234", true},
        {"a letter", "12a4", false},  {"five digits", "12345", false},
        {"Arabic-Indic digits", "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<vorn::Error> error;
        EXPECT_EQ(PUPManagementLockOperation::validateRequest(lockRequest("Ms Smith", row.passcode), error), row.valid);
        if (!row.valid) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain, QNDErrorDomain);
            EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), "passcode");
        }
    }
    std::optional<vorn::Error> error;
    EXPECT_FALSE(PUPManagementLockOperation::validateRequest(std::make_shared<RKMManagementUnlockRequest>(), error));
    EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), "request");
}

TEST_F(DeviceLockFixture, Lock_ShowsWithLabelAndPasscode_LockStateThreeWithoutTheHomeScreen) {
    auto lock = start<PUPManagementLockOperation>(lockRequest("Ms Smith", "1234"), sessionA);
    ASSERT_TRUE(waitFor([&] { return host->enabledCount() == 1; }));
    const auto& context = host->enabled.back().second;
    EXPECT_EQ(context.string("lockedByLabel"), "Ms Smith");
    EXPECT_EQ(context.string("passcode"), "1234");
    EXPECT_EQ(context.integer("pupildPID"), ::getpid());
    EXPECT_FALSE(lock->isEnded());  // waits for the lock to take effect
    appear();
    ASSERT_TRUE(finish(lock));
    EXPECT_EQ(lock->error(), std::nullopt);
    EXPECT_EQ(PUPDevice::currentDevice()->lockState(), 3u);  // HomeScreenLocked is still false
    ASSERT_EQ(didLock.size(), 1u);
    EXPECT_EQ(didLock.front().string(kPUPLockLongRunningOperationPasscodeKey), "1234");
    EXPECT_TRUE(lock->lockOperation()->isExecuting());
    EXPECT_EQ(PUPTaskOperation::runningTeacherLock(), lock->lockOperation());
}

TEST_F(DeviceLockFixture, OwnSessionsUnlock_Lock404OneDidUnlock_AnotherSessionGets120AndTheLockStays) {
    auto lock = lockAndWait(sessionA, "1234");
    ASSERT_TRUE(lock);

    auto other = start<PUPManagementUnlockOperation>(std::make_shared<RKMManagementUnlockRequest>(), sessionB);
    ASSERT_TRUE(finish(other));
    ASSERT_TRUE(other->error());
    EXPECT_EQ(other->error()->domain, OVKErrorDomain);
    EXPECT_EQ(other->error()->code, 120);
    EXPECT_EQ(other->error()->userInfo.string(kOVKSessionIdentifierStringErrorKey), sessionA->stringValue());
    loop.runUntilIdle();
    EXPECT_TRUE(lock->isExecuting());
    EXPECT_EQ(PUPDevice::currentDevice()->lockState(), 3u);
    EXPECT_TRUE(host->disabled.empty());

    auto own = start<PUPManagementUnlockOperation>(std::make_shared<RKMManagementUnlockRequest>(), sessionA);
    ASSERT_TRUE(finish(own));
    EXPECT_EQ(own->error(), std::nullopt);
    ASSERT_TRUE(finish(lock));
    ASSERT_TRUE(lock->error());
    EXPECT_EQ(lock->error()->code, 404);
    loop.runUntilIdle();
    EXPECT_EQ(didUnlockCount, 1);
    EXPECT_EQ(host->disabled.size(), 1u);
    EXPECT_EQ(PUPDevice::currentDevice()->lockState(), 1u);
}

TEST_F(DeviceLockFixture, TheStudentTypesThePasscode_LockEndsWell_LocalSessionMayUnlock) {
    auto lock = lockAndWait(sessionA, "1234");
    ASSERT_TRUE(lock);
    wantsDismissal();
    ASSERT_TRUE(finish(lock));
    EXPECT_EQ(lock->error(), std::nullopt);
    loop.runUntilIdle();
    EXPECT_EQ(didUnlockCount, 1);
    EXPECT_EQ(PUPDevice::currentDevice()->lockState(), 1u);

    // The student's own side (a local session) ends a teacher's lock too.
    auto again = lockAndWait(sessionA, "");
    ASSERT_TRUE(again);
    auto local = start<PUPManagementUnlockOperation>(std::make_shared<RKMManagementUnlockRequest>(), std::nullopt, true);
    ASSERT_TRUE(finish(local));
    EXPECT_EQ(local->error(), std::nullopt);
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again->error()->code, 404);
}

TEST_F(DeviceLockFixture, CancelledBeforeExclusivity_NoNoticeNoObserverLeft) {
    const auto observers = monitor->orvelleLockScreenVisible.observerCount();
    auto lock = std::make_shared<PUPLockLongRunningOperation>(lockRequest("Ms Smith", "1234"), context(sessionA), delegate);
    delegate->queue->addOperation(lock);
    lock->cancel();
    ASSERT_TRUE(finish(lock));
    EXPECT_EQ(lock->error()->code, 404);
    loop.runUntilIdle();
    EXPECT_EQ(host->enabledCount(), 0u);
    EXPECT_TRUE(host->disabled.empty());
    EXPECT_TRUE(didLock.empty());
    EXPECT_EQ(didUnlockCount, 0);
    EXPECT_EQ(monitor->orvelleLockScreenVisible.observerCount(), observers);
}

TEST_F(DeviceLockFixture, CancelledLockRequest_TakesItsLockWithIt) {
    auto request = start<PUPManagementLockOperation>(lockRequest("Ms Smith", "1234"), sessionA);
    ASSERT_TRUE(waitFor([&] { return host->enabledCount() == 1; }));
    request->cancel();
    ASSERT_TRUE(finish(request));
    EXPECT_EQ(request->error()->code, 404);
    ASSERT_TRUE(finish(request->lockOperation()));
    EXPECT_EQ(request->lockOperation()->error()->code, 404);
    loop.runUntilIdle();
    EXPECT_EQ(host->disabled.size(), 1u);
    EXPECT_EQ(PUPTaskOperation::runningTeacherLock(), nullptr);
    EXPECT_EQ(didUnlockCount, 0);  // it never showed
}

TEST_F(DeviceLockFixture, WaitForUnlock_HalfASecondAfterTheScreenSaverEnds_WakeScreenIs112) {
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSScreenSaverActiveKey, true}, {vorn::kDSScreenBlankedKey, 0}}));
    ASSERT_TRUE(waitFor([&] { return PUPDevice::currentDevice()->isScreenSaverActive(); }));
    auto wait = start<PUPWaitForUnlockOperation>(std::make_shared<OVKWaitForUnlockRequest>(), sessionA);
    loop.runUntilIdle();
    loop.advanceBy(5.0);
    EXPECT_FALSE(wait->isEnded());
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSScreenSaverActiveKey, false}}));
    ASSERT_TRUE(waitFor([&] { return !PUPDevice::currentDevice()->isScreenSaverActive(); }));
    loop.advanceBy(0.4);
    EXPECT_FALSE(wait->isEnded());
    loop.advanceBy(0.2);
    ASSERT_TRUE(finish(wait));
    EXPECT_EQ(wait->error(), std::nullopt);

    auto cancelled = start<PUPWaitForUnlockOperation>(std::make_shared<OVKWaitForUnlockRequest>(), sessionA);
    ASSERT_TRUE(vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, true}}));
    loop.runUntilIdle();
    cancelled->cancel();
    ASSERT_TRUE(finish(cancelled));
    EXPECT_EQ(cancelled->error()->code, 404);

    auto wake = start<PUPWakeScreenOperation>(std::make_shared<OVKWakeScreenRequest>(), sessionA);
    ASSERT_TRUE(finish(wake));
    EXPECT_EQ(wake->error()->domain, OVKErrorDomain);
    EXPECT_EQ(wake->error()->code, 112);
}

TEST_F(DeviceLockFixture, AskOverALock_OwnSessionsLockRemovedFirst_AnotherSessionsIs120WithoutAlert) {
    auto lock = lockAndWait(sessionA, "1234");
    ASSERT_TRUE(lock);
    auto feature = std::make_shared<puptest::FakeFeature>();  // 3: ask first
    auto askB = std::make_shared<puptest::AskingOperation>(context(sessionB), delegate, feature, PUPAskAlertModel("Lock?", ""));
    delegate->queue->addOperation(askB);
    ASSERT_TRUE(finish(askB));
    ASSERT_TRUE(askB->error());
    EXPECT_EQ(askB->error()->code, 120);
    EXPECT_TRUE(alerts.service->alerts().empty());
    EXPECT_TRUE(lock->isExecuting());

    auto askA = std::make_shared<puptest::AskingOperation>(context(sessionA), delegate, feature, PUPAskAlertModel("Lock?", ""));
    delegate->queue->addOperation(askA);
    ASSERT_TRUE(waitFor([&] { return !alerts.service->liveAlerts().empty(); }));
    EXPECT_TRUE(lock->isEnded());  // removed before the question shows
    EXPECT_EQ(lock->error()->code, 404);
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertAlternateResponse));  // Allow
    ASSERT_TRUE(finish(askA));
    EXPECT_EQ(askA->error(), std::nullopt);
}

}  // namespace
