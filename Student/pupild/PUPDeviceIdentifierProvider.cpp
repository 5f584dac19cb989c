#include "PUPDeviceIdentifierProvider.h"

#include "Foundation/UUID.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKKestrune.h"

PUPDeviceIdentifierProvider::PUPDeviceIdentifierProvider(std::shared_ptr<vorn::UserDefaults> defaults)
    : defaults_(defaults ? std::move(defaults) : vorn::UserDefaults::standardUserDefaults()),
      serialNumber_(OVKKestrune::shared().serialNumber()) {
    serialNumberProvider_ = std::make_shared<PUPStaticPropertyProvider>(OVKDeviceSerialNumberKey, serialNumber_.value_or("Unknown"));
    deviceIdentifierProvider_ = std::make_shared<PUPStaticPropertyProvider>(
        OVKDeviceIdentifierKey, serialNumber_ ? *serialNumber_ : makeDeviceIdentifier());
}

std::string PUPDeviceIdentifierProvider::makeDeviceIdentifier() const {
    if (defaults_)
        if (auto stored = defaults_->stringForKey(kPUPDeviceIdentifierDefaultsKey); stored && !stored->empty()) return *stored;
    auto identifier = vorn::UUID::random().uuidString();
    if (defaults_)
        if (auto saved = defaults_->setObject(vorn::Value(identifier), kPUPDeviceIdentifierDefaultsKey); !saved)
            PUPDevicePropertyProvider::log().error("Failed to keep the device identifier: %{public}@", saved.error().description());
    return identifier;
}
