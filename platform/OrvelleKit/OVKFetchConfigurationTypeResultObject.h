// The configuration type, a bit set: 1 managed, 2 ad hoc, 4 school roster; 0 none.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

class OVKFetchConfigurationTypeResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchConfigurationTypeResultObject,
        (std::uint64_t, configurationType, setConfigurationType))
};
OVK_REGISTER_RESULT(OVKFetchConfigurationTypeResultObject)
