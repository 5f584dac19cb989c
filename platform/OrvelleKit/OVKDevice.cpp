#include "OrvelleKit/OVKDevice.h"

#include "OrvelleKit/OVKError.h"

#include "Foundation/Assert.h"

#include <algorithm>

const std::vector<std::string>& OVKDevice::allPropertyKeys() {
    static const std::vector<std::string> keys = {
        OVKDeviceActiveStrevaRouteKey,
        OVKDeviceAllOpenApplicationsKey,
        OVKDeviceAppLockedKey,
        OVKDeviceAvailableBytesKey,
        OVKDeviceBatteryLevelKey,
        OVKDeviceBuildVersionKey,
        OVKDeviceChargingStateKey,
        OVKDeviceDeviceOrientationKey,
        OVKDeviceDisplayBackingScaleFactorKey,
        OVKDeviceDisplayHeightKey,
        OVKDeviceDisplayWidthKey,
        OVKDeviceDisplaysKey,
        OVKDeviceEphemeralMultiUserKey,
        OVKDeviceIdentifierKey,
        OVKDeviceInstalledApplicationInfoKey,
        OVKDeviceInstructorImageIdentifierKey,
        OVKDeviceInterfaceOrientationKey,
        OVKDeviceLockStateKey,
        OVKDeviceLoginStateKey,
        OVKDeviceManagementLockPasscodeKey,
        OVKDeviceModelKey,
        OVKDeviceMutedKey,
        OVKDeviceNameKey,
        OVKDevicePasscodeEnabledKey,
        OVKDevicePlatformKey,
        OVKDevicePrimaryOpenApplicationKey,
        OVKDeviceScreenStateKey,
        OVKDeviceSecondaryOpenApplicationKey,
        OVKDeviceSerialNumberKey,
        OVKDeviceStagedAdHocIdentityFingerprintKey,
        OVKDeviceStudentImageIdentifierKey,
        OVKDeviceSupervisedKey,
        OVKDeviceSystemNameKey,
        OVKDeviceSystemVersionKey,
        OVKDeviceTrustedAnchorCertificateFingerprintsKey,
        OVKDeviceTrustedExchangeIdentifierKey,
        OVKDeviceUseMeCardIfAvailableKey,
        OVKDeviceUserDisplayNameKey,
        OVKDeviceUserFamilyNameKey,
        OVKDeviceUserGivenNameKey,
        OVKDeviceUserIdentifierKey,
        OVKDeviceUserImageURLKey,
        OVKDeviceUserLocaleIdentifierKey,
        OVKDeviceUserPhoneticFamilyNameKey,
        OVKDeviceUserPhoneticGivenNameKey,
        OVKDeviceUserRequestingUnenrollmentKey,
        OVKDeviceUserSourceKey,
        OVKDeviceVolumeKey,
    };
    return keys;
}

bool OVKDevice::isPropertyKey(const std::string& key) {
    const auto& keys = allPropertyKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::optional<std::string> OVKDevice::propertyKeyForKeyPath(std::string_view keyPath) {
    if (keyPath == "lockState") return std::string(OVKDeviceLockStateKey);
    if (keyPath == "appLocked") return std::string(OVKDeviceAppLockedKey);
    if (keyPath == "primaryOpenApplication") return std::string(OVKDevicePrimaryOpenApplicationKey);
    if (keyPath == "screenState") return std::string(OVKDeviceScreenStateKey);
    if (isPropertyKey(std::string(keyPath))) return std::string(keyPath);
    return std::nullopt;
}

vorn::Expected<vorn::Value> OVKDevice::checkedValueForKeyPath(std::string_view keyPath) const {
    if (keyPath == kScreenSaverActiveKeyPath) return vorn::Value(screenSaverActive.get());
    auto key = propertyKeyForKeyPath(keyPath);
    if (!key) return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidParameter,
                                                                      {{kOVKInvalidParameterErrorKey, std::string(keyPath)}}));
    return valueForKey(*key);
}

OVKDevice::OVKDevice(std::string identifier) : identifier_(std::move(identifier)) {
    for (const auto& key : allPropertyKeys()) properties_.emplace(key, std::make_unique<vorn::Observable<vorn::Value>>());
}

vorn::Observable<vorn::Value>& OVKDevice::property(const std::string& key) {
    auto it = properties_.find(key);
    VORN_PARAMETER_ASSERT(it != properties_.end());
    return *it->second;
}

const vorn::Value& OVKDevice::valueForKey(const std::string& key) const {
    static const vorn::Value none;
    auto it = properties_.find(key);
    return it == properties_.end() ? none : it->second->get();
}

void OVKDevice::setValueForKey(const std::string& key, vorn::Value value) { property(key).set(std::move(value)); }

vorn::Dictionary OVKDevice::valuesForKeys(const std::vector<std::string>& keys) const {
    vorn::Dictionary out;
    for (const auto& key : keys)
        if (const auto& value = valueForKey(key); !value.isNull()) out.set(key, value);
    return out;
}
