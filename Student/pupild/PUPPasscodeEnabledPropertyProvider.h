// Whether the device has a passcode; stored only on a change.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPPasscodeEnabledPropertyProvider : public PUPDevicePropertyProvider {
public:
    PUPPasscodeEnabledPropertyProvider() : PUPDevicePropertyProvider(vorn::Value(false)) {}
    std::string key() const override;
    bool passcodeEnabled() const;
    void setPasscodeEnabled(bool enabled);
};
