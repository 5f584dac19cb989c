// The messaging stack's debug information (local clients only).
// Answers OVKDumpQMXInfoResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKDumpQMXInfoRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKDumpQMXInfoRequest)
};
OVK_REGISTER_REQUEST(OVKDumpQMXInfoRequest)

class OVKDumpQMXInfoResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKDumpQMXInfoResultObject, (vorn::Dictionary, info, setInfo))
    explicit OVKDumpQMXInfoResultObject(vorn::Dictionary info) : info_(std::move(info)) {}
};
OVK_REGISTER_RESULT(OVKDumpQMXInfoResultObject)
