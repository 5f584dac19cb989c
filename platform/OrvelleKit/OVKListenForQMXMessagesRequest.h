// Forwards every message the daemon's messaging address receives to the
// session as OVKDidReceiveQMXMessageNotificationName until cancelled.
#pragma once

#include "OrvelleKit/OVKRequest.h"

class OVKListenForQMXMessagesRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKListenForQMXMessagesRequest)
};
OVK_REGISTER_REQUEST(OVKListenForQMXMessagesRequest)
