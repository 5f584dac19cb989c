// The listener endpoint of the installed instructor application's extension.
// Answers OVKFetchInstructorEndpointResultObject.
#pragma once

#include "OrvelleKit/OVKRemoteEndpoint.h"
#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKFetchInstructorEndpointRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchInstructorEndpointRequest,
        (std::optional<std::string>, orvelleAppBundleURL, setOrvelleAppBundleURL))
};
OVK_REGISTER_REQUEST(OVKFetchInstructorEndpointRequest)

class OVKFetchInstructorEndpointResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchInstructorEndpointResultObject,
        (std::optional<OVKRemoteEndpoint>, endpoint, setEndpoint))
};
OVK_REGISTER_RESULT(OVKFetchInstructorEndpointResultObject)
