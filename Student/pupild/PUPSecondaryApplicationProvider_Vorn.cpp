#include "PUPSecondaryApplicationProvider_Vorn.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPSecondaryApplicationProvider_Vorn::key() const { return OVKDeviceSecondaryOpenApplicationKey; }
