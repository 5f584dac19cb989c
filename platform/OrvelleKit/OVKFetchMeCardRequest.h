// The device owner's contact card as a user dictionary (none without a card).
// Answers OVKFetchMeCardResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKFetchMeCardRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchMeCardRequest)
};
OVK_REGISTER_REQUEST(OVKFetchMeCardRequest)

class OVKFetchMeCardResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchMeCardResultObject,
        (std::optional<vorn::Dictionary>, cardInfo, setCardInfo))
};
OVK_REGISTER_RESULT(OVKFetchMeCardResultObject)
