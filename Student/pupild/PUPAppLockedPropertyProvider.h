// Whether an app lock is in force; setAppLocked stores and logs only a real change.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPAppLockedPropertyProvider : public PUPDevicePropertyProvider {
public:
    PUPAppLockedPropertyProvider() : PUPDevicePropertyProvider(vorn::Value(false)) {}
    std::string key() const override;
    bool isAppLocked() const;
    void setAppLocked(bool locked);
};
