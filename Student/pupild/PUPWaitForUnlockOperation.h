// Serves OVKWaitForUnlockRequest: ends 0.5 s after the device shows its
// screen on (screen state 1), unlocked (lock state 1) and no screen saver.
//
// The condition monitor lives until the operation finishes; cancelling ends
// it with Quendle error 404. Main thread.
#pragma once

#include "PUPConditionMonitor.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

class PUPWakeScreenOperation;

class PUPWaitForUnlockOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPWaitForUnlockOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    static constexpr double kUnlockSettleDelay = 0.5;
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;

private:
    void createConditionMonitor();
    void deviceDidUnlock();
    // Kept as the design has it; nothing starts it (waking the screen is not offered).
    void wakeScreen();
    void wakeScreenOperationDidFinish(QNDOperation& operation);
    void cancelIfNeeded();

    std::shared_ptr<PUPWakeScreenOperation> wakeScreenOperation_;
    std::shared_ptr<PUPConditionMonitor> unlockedConditionMonitor_;
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
