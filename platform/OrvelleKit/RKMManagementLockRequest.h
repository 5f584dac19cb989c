// Lock the device with the teacher's lock screen: `lockedByLabel` is shown,
// and a four-digit `passcode` (absent or empty: none) lets the student end it.
#pragma once

#include "OrvelleKit/OVKRequest.h"

#include <optional>
#include <string>

class RKMManagementLockRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMManagementLockRequest,
        (std::optional<std::string>, passcode, setPasscode),
        (std::optional<std::string>, lockedByLabel, setLockedByLabel))
};
OVK_REGISTER_REQUEST(RKMManagementLockRequest)
