#include "PUPDeviceVersionProvider.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKSystemInfo.h"

PUPDeviceVersionProvider::PUPDeviceVersionProvider() {
    const auto& info = OVKSystemInfo::sharedSystemInfo();
    buildVersionProvider_ = std::make_shared<PUPStaticPropertyProvider>(OVKDeviceBuildVersionKey, info.buildVersion());
    systemVersionProvider_ = std::make_shared<PUPStaticPropertyProvider>(OVKDeviceSystemVersionKey, info.systemVersion());
}
