#include "PUPLocalePropertyProvider.h"

#include "PUPDaemon.h"

#include "DeviceServices/DSLocale.h"
#include "OrvelleKit/OVKConstants.h"

PUPLocalePropertyProvider::~PUPLocalePropertyProvider() { endUpdating(); }

std::string PUPLocalePropertyProvider::key() const { return OVKDeviceUserLocaleIdentifierKey; }

void PUPLocalePropertyProvider::beginUpdating() {
    if (observing_) return;
    token_ = vorn::NotificationCenter::defaultCenter().addObserver(
        vorn::kCurrentLocaleDidChangeNotification, nullptr, [weak = weak_from_this()](const vorn::Notification&) {
            if (auto self = std::static_pointer_cast<PUPLocalePropertyProvider>(weak.lock())) self->localeDidChange();
        });
    localeDidChange();
    observing_ = true;
}

void PUPLocalePropertyProvider::endUpdating() {
    if (!observing_) return;
    vorn::NotificationCenter::defaultCenter().removeObserver(token_);
    observing_ = false;
}

void PUPLocalePropertyProvider::localeDidChange() {
    // Stored on every notification; observers hear only a real change.
    setValue(vorn::DSLocale::currentLocaleIdentifier());
}
