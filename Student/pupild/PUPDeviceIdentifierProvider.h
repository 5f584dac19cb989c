// The device's serial number and identifier: the identifier is the serial
// number, or, on a device without one, a UUID string kept in the standard user
// defaults under "DeviceIdentifier" (made once), so it is the same in every run.
//
//   auto ids = std::make_shared<PUPDeviceIdentifierProvider>();
//   ids->deviceIdentifierProvider()->value();   // the identifier
//   ids->serialNumberProvider()->value();       // the serial number or "Unknown"
#pragma once

#include "PUPStaticPropertyProvider.h"

#include "Foundation/UserDefaults.h"

#include <memory>
#include <optional>
#include <string>

inline constexpr const char* kPUPDeviceIdentifierDefaultsKey = "DeviceIdentifier";

class PUPDeviceIdentifierProvider {
public:
    // defaults: none is the standard user defaults.
    explicit PUPDeviceIdentifierProvider(std::shared_ptr<vorn::UserDefaults> defaults = nullptr);
    const std::optional<std::string>& serialNumber() const { return serialNumber_; }
    const std::shared_ptr<PUPDevicePropertyProviding>& serialNumberProvider() const { return serialNumberProvider_; }
    const std::shared_ptr<PUPDevicePropertyProviding>& deviceIdentifierProvider() const { return deviceIdentifierProvider_; }
    std::string makeDeviceIdentifier() const;

private:
    std::shared_ptr<vorn::UserDefaults> defaults_;
    std::optional<std::string> serialNumber_;
    std::shared_ptr<PUPDevicePropertyProviding> serialNumberProvider_;
    std::shared_ptr<PUPDevicePropertyProviding> deviceIdentifierProvider_;
};
