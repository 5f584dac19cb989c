// The device-management identity: its keychain reference and its certificate's common name.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

class OVKFetchMDMIdentityResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchMDMIdentityResultObject,
        (vorn::Data, mdmIdentityPersistentID, setMdmIdentityPersistentID),
        (std::optional<std::string>, mdmIdentityCommonName, setMdmIdentityCommonName))
};
OVK_REGISTER_RESULT(OVKFetchMDMIdentityResultObject)
