// The user's current locale identifier, read again on every locale-changed
// notification while observing (a same identifier is no change).
#pragma once

#include "PUPDevicePropertyProvider.h"

#include "Foundation/NotificationCenter.h"

#include <functional>

class PUPLocalePropertyProvider : public PUPDevicePropertyProvider {
public:
    ~PUPLocalePropertyProvider() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    bool isObserving() const { return observing_; }
    void localeDidChange();

private:
    bool observing_ = false;
    vorn::NotificationCenter::ObserverToken token_;
};
