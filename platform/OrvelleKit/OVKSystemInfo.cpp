#include "OrvelleKit/OVKSystemInfo.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"

OVKSystemInfo::OVKSystemInfo() {
    auto state = vorn::DSDeviceState::read();
    buildVersion_ = state.string(vorn::kDSBuildVersionKey).value_or("1A100");
    systemVersion_ = state.string(vorn::kDSSystemVersionKey).value_or("1.0");
}

const OVKSystemInfo& OVKSystemInfo::sharedSystemInfo() {
    static const OVKSystemInfo info;
    return info;
}
