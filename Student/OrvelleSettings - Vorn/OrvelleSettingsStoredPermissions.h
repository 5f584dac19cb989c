// The stored copy of the permissions by feature, as a keyed archive that
// decodes only itself and OVKFeaturePermissionResultObject (field types are
// checked by the archive), so a tampered value reads as none.
#pragma once

#include "OrvelleKit/OVKCodingFields.h"
#include "OrvelleKit/OVKConfigurationRequests.h"

class OrvelleSettingsStoredPermissions final : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OrvelleSettingsStoredPermissions, (OVKFeaturePermissionsByFeature, permissionsByFeature, setPermissionsByFeature))

    static vorn::CodingClasses allowedClasses() {
        return vorn::CodingClasses().add<OrvelleSettingsStoredPermissions>().add<OVKFeaturePermissionResultObject>();
    }
};
