#include "PUPPrimaryApplicationProvider_Vorn.h"

#include "OrvelleKit/OVKConstants.h"

std::string PUPPrimaryApplicationProvider_Vorn::key() const { return OVKDevicePrimaryOpenApplicationKey; }
