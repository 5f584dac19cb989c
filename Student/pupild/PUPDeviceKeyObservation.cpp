#include "PUPDeviceKeyObservation.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"

void PUPDeviceKeyObservation::start(bool initial, std::function<void()> didChange) {
    VORN_ASSERT(!token_, "%{public}s", alreadyObservingText_);
    token_ = PUPDevice::currentDevice()->addObserverForKeyPath(keyPath_, false, [didChange] {
        vorn::DispatchQueue::main().async(didChange);
    });
    if (initial) vorn::DispatchQueue::main().async(didChange);
}

void PUPDeviceKeyObservation::stop() {
    if (!token_) return;
    PUPDevice::currentDevice()->removeObserverForKeyPath(keyPath_, *token_);
    token_.reset();
}
