// Receives the end of one accessory's pairing.
#pragma once

#include <memory>

class AccessoryPairingWizard;

class AccessoryPairingWizardDelegate {
public:
    virtual ~AccessoryPairingWizardDelegate() = default;
    virtual void accessoryPairingWizardDidFinish(const std::shared_ptr<AccessoryPairingWizard>& wizard, bool success) = 0;
};
