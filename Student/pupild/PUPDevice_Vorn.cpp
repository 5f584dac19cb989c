#include "PUPDevice_Vorn.h"

#include "PUPActiveStrevaRouteProvider_Vorn.h"
#include "PUPAppLockedPropertyProvider_Vorn.h"
#include "PUPAvailableBytesPropertyProvider_Vorn.h"
#include "PUPBatteryLevelPropertyProvider_Vorn.h"
#include "PUPChargingStatePropertyProvider_Vorn.h"
#include "PUPCloudConfiguration.h"
#include "PUPDeviceLockProvider_Vorn.h"
#include "PUPDeviceOrientationPropertyProvider_Vorn.h"
#include "PUPDeviceVersionProvider.h"
#include "PUPDisplayMonitor_Vorn.h"
#include "PUPInstalledApplicationsProvider_Vorn.h"
#include "PUPModelPropertyProvider_Vorn.h"
#include "PUPMutePropertyProvider_Vorn.h"
#include "PUPOpenApplicationProvider_Vorn.h"
#include "PUPPasscodeEnabledPropertyProvider_Vorn.h"
#include "PUPScreenIsOnPropertyProvider_Vorn.h"
#include "PUPStaticPropertyProvider.h"
#include "PUPVolumePropertyProvider_Vorn.h"

#include "OrvelleKit/OVKConstants.h"

const std::shared_ptr<PUPDeviceLockProvider>& PUPDevice_Vorn::deviceLockProvider() {
    static const std::shared_ptr<PUPDeviceLockProvider> provider = PUPDeviceLockProvider_Vorn::make();
    return provider;
}

const PUPDevice::ProviderList& PUPDevice_Vorn::providers() {
    static const ProviderList list = [] {
        const auto& lock = deviceLockProvider();
        PUPDisplayMonitor_Vorn displays;
        PUPDeviceVersionProvider versions;
        auto openApplications = std::make_shared<PUPOpenApplicationProvider_Vorn>();
        ProviderList all = PUPDevice::providers();
        ProviderList platform = {
            std::make_shared<PUPActiveStrevaRouteProvider_Vorn>(),
            std::make_shared<PUPAppLockedPropertyProvider_Vorn>(),
            std::make_shared<PUPAvailableBytesPropertyProvider_Vorn>(),
            std::make_shared<PUPBatteryLevelPropertyProvider_Vorn>(),
            std::make_shared<PUPChargingStatePropertyProvider_Vorn>(),
            displays.displaysProvider(),
            displays.displayWidthProvider(),
            displays.displayHeightProvider(),
            displays.displayScaleFactorProvider(),
            displays.interfaceOrientationProvider(),
            lock->lockStateProvider(),
            lock->managementLockPasscodeProvider(),
            std::make_shared<PUPInstalledApplicationsProvider_Vorn>(),
            std::make_shared<PUPDeviceOrientationPropertyProvider_Vorn>(),
            versions.buildVersionProvider(),
            versions.systemVersionProvider(),
            std::make_shared<PUPModelPropertyProvider_Vorn>(),
            openApplications,
            openApplications->primaryAppProvider(),
            openApplications->secondaryAppProvider(),
            std::make_shared<PUPPasscodeEnabledPropertyProvider_Vorn>(),
            std::make_shared<PUPStaticPropertyProvider>(OVKDevicePlatformKey, std::int64_t(1)),
            std::make_shared<PUPScreenIsOnPropertyProvider_Vorn>(),
            std::make_shared<PUPStaticPropertyProvider>(OVKDeviceSystemNameKey, "Vorn"),
            std::make_shared<PUPVolumePropertyProvider_Vorn>(),
            std::make_shared<PUPStaticPropertyProvider>(OVKDeviceEphemeralMultiUserKey,
                                                        PUPCloudConfiguration::sharedConfiguration().isEphemeralMultiUser()),
            std::make_shared<PUPMutePropertyProvider_Vorn>(),
        };
        all.insert(all.end(), platform.begin(), platform.end());
        return all;
    }();
    return list;
}
