// Asks for the requesting session's course's staged certificate (public), so the
// instructor can trust the student's next identity before it is rolled in.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchStagedAdHocIdentityCertificateRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchStagedAdHocIdentityCertificateRequest)
};
OVK_REGISTER_REQUEST(OVKFetchStagedAdHocIdentityCertificateRequest)
