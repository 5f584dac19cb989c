#include "PUPAppLockedPropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPAppLockedPropertyProvider::key() const { return OVKDeviceAppLockedKey; }

bool PUPAppLockedPropertyProvider::isAppLocked() const {
    auto v = value();
    return v.asBool() && *v.asBool();
}

void PUPAppLockedPropertyProvider::setAppLocked(bool locked) {
    if (locked == isAppLocked()) return;
    setValue(locked);
    log().info("appLocked = %{public}@", locked ? "YES" : "NO");
}
