#include "PUPManagementLockPasscodePropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPManagementLockPasscodePropertyProvider::key() const { return OVKDeviceManagementLockPasscodeKey; }
