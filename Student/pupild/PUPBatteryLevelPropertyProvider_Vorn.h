// The battery level of the platform's device hardware, followed while
// updating (battery monitoring on, its level-changed notification observed).
#pragma once

#include "PUPBatteryLevelPropertyProvider.h"

#include "Foundation/NotificationCenter.h"

class PUPBatteryLevelPropertyProvider_Vorn : public PUPBatteryLevelPropertyProvider {
public:
    ~PUPBatteryLevelPropertyProvider_Vorn() override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void batteryLevelDidChange();

private:
    bool observing_ = false;
    vorn::NotificationCenter::ObserverToken token_;
};
