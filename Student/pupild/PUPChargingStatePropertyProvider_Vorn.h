// The charging state of the platform's device hardware, followed while
// updating (battery monitoring on, its state-changed notification observed).
#pragma once

#include "PUPChargingStatePropertyProvider.h"

#include "Foundation/NotificationCenter.h"

class PUPChargingStatePropertyProvider_Vorn : public PUPChargingStatePropertyProvider {
public:
    ~PUPChargingStatePropertyProvider_Vorn() override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void batteryStateDidChange();

private:
    bool observing_ = false;
    vorn::NotificationCenter::ObserverToken token_;
};
