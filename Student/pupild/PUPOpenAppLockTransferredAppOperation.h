// Opens the app a running app lock moved to: through the launcher with the
// unlock prompt, again once the device is unlocked, then waits (without a
// time limit) until the app is open. Runs on OrvelleKit's background queue;
// its work is on the main thread. Cancelling ends it with Quendle error 404.
#pragma once

#include "PUPDeviceKeyObservation.h"
#include "PUPDevicePropertyObservationToken.h"

#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDOperation.h"

#include <memory>
#include <string>

class PUPOpenAppLockTransferredAppOperation : public QNDOperation {
public:
    explicit PUPOpenAppLockTransferredAppOperation(std::string bundleIdentifier);
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;
    void operationWillFinish() override;

private:
    void openIfNeeded();
    void openApp(std::function<void(std::optional<vorn::Error>)> completion);
    void lockStateDidChange();
    void waitForApplicationWithIdentifierToBecomeActive();
    void openAppsDidChange();
    void cancelIfNeeded();
    bool stillRunning();

    std::string bundleIdentifier_;
    PUPDeviceKeyObservation applicationChange_{OVKDeviceAllOpenApplicationsKey, "Already observing application change"};
    PUPDeviceKeyObservation lockState_{"lockState", "Already observing lock state"};
    std::shared_ptr<PUPDevicePropertyObservationToken> deviceObservation_;
};
