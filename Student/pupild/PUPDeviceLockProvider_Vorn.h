// The device lock provider over the home-screen host's screen lock.
//
//   auto lock = PUPDeviceLockProvider_Vorn::make();
#pragma once

#include "PUPDeviceLockProvider.h"

class PUPDeviceLockProvider_Vorn : public PUPDeviceLockProvider {
public:
    static std::shared_ptr<PUPDeviceLockProvider_Vorn> make();
};
