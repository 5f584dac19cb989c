// The device model, read once when made.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPModelPropertyProvider_Vorn : public PUPDevicePropertyProvider {
public:
    PUPModelPropertyProvider_Vorn();
    std::string key() const override;
};
