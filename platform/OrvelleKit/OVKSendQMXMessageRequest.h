// Sends one message through the messaging service as the given account (one
// bound to the daemon's own address). No result object.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKSendQMXMessageRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSendQMXMessageRequest,
        (std::optional<vorn::Dictionary>, message, setMessage),
        (std::optional<std::string>, destinationAddress, setDestinationAddress),
        (std::optional<std::string>, sourceQuorvinID, setSourceQuorvinID))
};
OVK_REGISTER_REQUEST(OVKSendQMXMessageRequest)
