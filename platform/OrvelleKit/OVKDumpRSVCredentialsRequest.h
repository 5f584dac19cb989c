// The school roster credential stores' debug information (local clients
// only; no key material). Answers OVKDumpRSVCredentialsResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKDumpRSVCredentialsRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKDumpRSVCredentialsRequest)
};
OVK_REGISTER_REQUEST(OVKDumpRSVCredentialsRequest)

// {"Student": <debug info>, "Instructor": <debug info>}
class OVKDumpRSVCredentialsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKDumpRSVCredentialsResultObject, (vorn::Dictionary, credentials, setCredentials))
    explicit OVKDumpRSVCredentialsResultObject(vorn::Dictionary credentials) : credentials_(std::move(credentials)) {}
};
OVK_REGISTER_RESULT(OVKDumpRSVCredentialsResultObject)
