#include "PUPPasscodeEnabledPropertyProvider_Vorn.h"

#include "ManagedConfiguration/MCProfileConnection.h"

PUPPasscodeEnabledPropertyProvider_Vorn::~PUPPasscodeEnabledPropertyProvider_Vorn() { cancelSystemNotification(token_); }

void PUPPasscodeEnabledPropertyProvider_Vorn::beginUpdating() {
    if (token_ != -1) return;
    std::optional<vorn::Error> error;
    token_ = registerSystemNotification(MCPasscodeChangedNotificationName, [weak = weak_from_this()](const vorn::SystemNotification&) {
        if (auto self = std::static_pointer_cast<PUPPasscodeEnabledPropertyProvider_Vorn>(weak.lock())) self->passcodeEnabledDidChange();
    }, error);
    if (token_ == -1) {
        log().error("Unable to register for notification named \"%@\" with notification status %@",
                    MCPasscodeChangedNotificationName, error ? error->description() : std::string());
        return;
    }
    passcodeEnabledDidChange();
}

void PUPPasscodeEnabledPropertyProvider_Vorn::endUpdating() { cancelSystemNotification(token_); }

void PUPPasscodeEnabledPropertyProvider_Vorn::passcodeEnabledDidChange() {
    onMainThread([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPPasscodeEnabledPropertyProvider_Vorn>(weak.lock());
        if (!self) return;
        bool set = self->isPasscodeSet_ ? self->isPasscodeSet_() : vorn::MCProfileConnection::sharedConnection().isPasscodeSet();
        self->setPasscodeEnabled(set);
    });
}
