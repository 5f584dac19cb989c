#include "PUPNamePropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

PUPNamePropertyProvider::~PUPNamePropertyProvider() { store_.reset(); }

std::string PUPNamePropertyProvider::key() const { return OVKDeviceNameKey; }

void PUPNamePropertyProvider::beginUpdating() {
    if (store_ || failed_) return;
    auto store = vorn::DSComputerName::make([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPNamePropertyProvider>(weak.lock())) self->deviceNameDidChange();
    });
    if (!store) {
        // Not retried before the next endUpdating.
        failed_ = true;
        log().error("Failed to watch the computer name: %{public}@", store.error().description());
        return;
    }
    store_ = std::move(*store);
    deviceNameDidChange();
}

void PUPNamePropertyProvider::endUpdating() {
    failed_ = false;
    store_.reset();
}

void PUPNamePropertyProvider::deviceNameDidChange() {
    onMainThread([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        auto name = vorn::DSComputerName::computerName();
        self->setValue(name ? vorn::Value(*name) : vorn::Value());
    });
}
