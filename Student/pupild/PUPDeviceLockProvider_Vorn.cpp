#include "PUPDeviceLockProvider_Vorn.h"

#include "PUPLockStatePropertyProvider_Vorn.h"

std::shared_ptr<PUPDeviceLockProvider_Vorn> PUPDeviceLockProvider_Vorn::make() {
    auto provider = std::make_shared<PUPDeviceLockProvider_Vorn>();
    provider->setBackingLockStateProvider(std::make_shared<PUPLockStatePropertyProvider_Vorn>());
    return provider;
}
