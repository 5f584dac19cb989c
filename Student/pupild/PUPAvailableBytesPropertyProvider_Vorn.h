// Free space of the data volume, computed on every read of value(): the
// device takes it once per start of observation, and a fetch reads it fresh.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPAvailableBytesPropertyProvider_Vorn : public PUPDevicePropertyProvider {
public:
    std::string key() const override;
    vorn::Value value() const override;
};
