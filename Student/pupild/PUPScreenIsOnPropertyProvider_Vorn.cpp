#include "PUPScreenIsOnPropertyProvider_Vorn.h"

#include "DeviceServices/DSConstants.h"
#include "OrvelleKit/OVKConstants.h"

PUPScreenIsOnPropertyProvider_Vorn::~PUPScreenIsOnPropertyProvider_Vorn() { cancelSystemNotification(token_); }

std::string PUPScreenIsOnPropertyProvider_Vorn::key() const { return OVKDeviceScreenStateKey; }

void PUPScreenIsOnPropertyProvider_Vorn::beginUpdating() {
    if (token_ != -1) return;
    std::optional<vorn::Error> error;
    token_ = registerSystemNotification(vorn::kDSHasBlankedScreenNotificationName, [weak = weak_from_this()](const vorn::SystemNotification&) {
        if (auto self = std::static_pointer_cast<PUPScreenIsOnPropertyProvider_Vorn>(weak.lock())) self->updateScreenState();
    }, error);
    if (token_ == -1) log().error("Unable to register for %{public}@ notifications", key());
    updateScreenState();
}

void PUPScreenIsOnPropertyProvider_Vorn::endUpdating() { cancelSystemNotification(token_); }

void PUPScreenIsOnPropertyProvider_Vorn::updateScreenState() {
    std::int64_t on = 0;
    if (token_ != -1) {
        auto state = vorn::SystemNotificationCenter::shared().stateForToken(token_);
        on = state && *state == 0 ? 1 : 0;
    }
    if (value() != vorn::Value(on)) setValue(on);
}
