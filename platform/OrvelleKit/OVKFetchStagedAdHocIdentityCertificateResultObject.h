// The requesting course's staged certificate (DER), or none when the course has no staged identity.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

class OVKFetchStagedAdHocIdentityCertificateResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchStagedAdHocIdentityCertificateResultObject,
        (std::optional<vorn::Data>, stagedAdHocIdentityCertificate, setStagedAdHocIdentityCertificate))
};
OVK_REGISTER_RESULT(OVKFetchStagedAdHocIdentityCertificateResultObject)
