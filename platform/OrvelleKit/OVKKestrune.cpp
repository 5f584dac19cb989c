#include "OrvelleKit/OVKKestrune.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSStorage.h"

OVKKestrune& OVKKestrune::shared() {
    static OVKKestrune kestrune;
    return kestrune;
}

std::optional<std::string> OVKKestrune::serialNumber() const {
    auto serial = vorn::DSDeviceState::read().string(vorn::kDSSerialNumberKey);
    if (serial && serial->empty()) return std::nullopt;
    return serial;
}

std::uint64_t OVKKestrune::availableBytes() const { return vorn::DSStorage::availableBytes(); }

namespace {
double positiveReal(const char* key, double fallback) {
    auto value = vorn::DSDeviceState::read().real(key);
    return value && *value > 0 ? *value : fallback;
}
}  // namespace

double OVKKestrune::mainScreenScale() const { return positiveReal(vorn::kDSMainScreenScaleKey, 2.0); }
double OVKKestrune::mainScreenPixelWidth() const { return positiveReal(vorn::kDSMainScreenWidthKey, 2048.0); }
double OVKKestrune::mainScreenPixelHeight() const { return positiveReal(vorn::kDSMainScreenHeightKey, 1536.0); }
