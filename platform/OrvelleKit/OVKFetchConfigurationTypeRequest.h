// Asks for the daemon's configuration type; answered by an
// OVKFetchConfigurationTypeResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchConfigurationTypeRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchConfigurationTypeRequest)
};
OVK_REGISTER_REQUEST(OVKFetchConfigurationTypeRequest)
