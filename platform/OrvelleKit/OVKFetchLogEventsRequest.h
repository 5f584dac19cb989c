// The teacher's fetch of the event log: the cursor date and session token of
// the previous fetch's result, if any.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKFetchLogEventsRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchLogEventsRequest,
        (std::optional<vorn::Date>, cursorDate, setCursorDate),
        (std::optional<std::string>, sessionToken, setSessionToken))
};
OVK_REGISTER_REQUEST(OVKFetchLogEventsRequest)
