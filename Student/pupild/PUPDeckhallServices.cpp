#include "PUPDeckhallServices.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSHomeScreenServices.h"

std::vector<std::string> PUPDeckhallServices::applicationDisplayIdentifiers() {
    return vorn::DSHomeScreenServices::applicationDisplayIdentifiers(false, false);
}

const char* PUPDeckhallServices::applicationDisplayIdentifiersChangedNotificationName() {
    return vorn::kDSDisplayIdentifiersChangedNotificationName;
}

const char* PUPDeckhallServices::applicationLaunchFromURLOptionUnlockDeviceKey() {
    return vorn::DSHomeScreenServices::kLaunchFromURLOptionUnlockDeviceKey;
}
