// The secondary open application (a bundle identifier or none), fed by the
// open-applications provider.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPSecondaryApplicationProvider_Vorn : public PUPDevicePropertyProvider {
public:
    std::string key() const override;
};
