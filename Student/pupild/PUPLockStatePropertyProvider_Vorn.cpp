#include "PUPLockStatePropertyProvider_Vorn.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSHomeScreenServices.h"

PUPLockStatePropertyProvider_Vorn::~PUPLockStatePropertyProvider_Vorn() { cancelSystemNotification(token_); }

void PUPLockStatePropertyProvider_Vorn::beginUpdating() {
    if (token_ != -1) return;
    PUPLockStatePropertyProvider::beginUpdating();
    std::optional<vorn::Error> error;
    token_ = registerSystemNotification(vorn::kDSLockStateNotificationName, [weak = weak_from_this()](const vorn::SystemNotification&) {
        if (auto self = std::static_pointer_cast<PUPLockStatePropertyProvider_Vorn>(weak.lock())) self->updateScreenLocked();
    }, error);
    if (token_ == -1) {
        log().error("Unable to register for notification named \"%@\" with notification status %@",
                    vorn::kDSLockStateNotificationName, error ? error->description() : std::string());
        return;
    }
    updateScreenLocked();
}

void PUPLockStatePropertyProvider_Vorn::endUpdating() {
    if (token_ == -1) return;
    PUPLockStatePropertyProvider::endUpdating();
    cancelSystemNotification(token_);
}

void PUPLockStatePropertyProvider_Vorn::updateScreenLocked() {
    onMainThread([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPLockStatePropertyProvider_Vorn>(weak.lock()))
            self->setScreenLocked(vorn::DSHomeScreenServices::screenLockStatus() != 0);
    });
}
