// When the named accounts last signed in on this device. The device-management
// form (RKM…) answers RKMFetchLastLoginDateResultObject, the other
// OVKFetchLastLoginDateResultObject: account ID -> date, accounts without a
// user or a sign-in left out.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKFetchLastLoginDateRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchLastLoginDateRequest,
        (std::optional<std::vector<std::string>>, quorvinIDs, setQuorvinIDs))
};
OVK_REGISTER_REQUEST(OVKFetchLastLoginDateRequest)

class RKMFetchLastLoginDateRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMFetchLastLoginDateRequest,
        (std::optional<std::vector<std::string>>, quorvinIDs, setQuorvinIDs))
};
OVK_REGISTER_REQUEST(RKMFetchLastLoginDateRequest)

class OVKFetchLastLoginDateResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchLastLoginDateResultObject,
        (vorn::Dictionary, datesByQuorvinID, setDatesByQuorvinID))
    explicit OVKFetchLastLoginDateResultObject(vorn::Dictionary dates) : datesByQuorvinID_(std::move(dates)) {}
};
OVK_REGISTER_RESULT(OVKFetchLastLoginDateResultObject)

class RKMFetchLastLoginDateResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(RKMFetchLastLoginDateResultObject,
        (vorn::Dictionary, datesByQuorvinID, setDatesByQuorvinID))
    explicit RKMFetchLastLoginDateResultObject(vorn::Dictionary dates) : datesByQuorvinID_(std::move(dates)) {}
};
OVK_REGISTER_RESULT(RKMFetchLastLoginDateResultObject)
