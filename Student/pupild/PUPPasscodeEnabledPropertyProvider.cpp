#include "PUPPasscodeEnabledPropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPPasscodeEnabledPropertyProvider::key() const { return OVKDevicePasscodeEnabledKey; }

bool PUPPasscodeEnabledPropertyProvider::passcodeEnabled() const {
    auto v = value();
    return v.asBool() && *v.asBool();
}

void PUPPasscodeEnabledPropertyProvider::setPasscodeEnabled(bool enabled) {
    if (enabled != passcodeEnabled()) setValue(enabled);
}
