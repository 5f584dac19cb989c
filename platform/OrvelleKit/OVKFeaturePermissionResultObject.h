// One feature's permission (bit 0 allowed, bit 1 ask the student first) and
// whether the student may change it.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

class OVKFeaturePermissionResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFeaturePermissionResultObject,
        (std::uint64_t, permission, setPermission),
        (bool, isModifiable, setModifiable))
};
OVK_REGISTER_RESULT(OVKFeaturePermissionResultObject)
