// The passcode of the teacher's management lock (none without one), fed by the
// device lock provider. It is a secret: the daemon never reports or pushes it.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPManagementLockPasscodePropertyProvider : public PUPDevicePropertyProvider {
public:
    std::string key() const override;
};
