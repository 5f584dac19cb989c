// Open a web address or an app deep link, in the first launchable app the
// teacher suggests or else the one the device picks; lockInApp asks for an
// app lock into that app.
#pragma once

#include "OrvelleKit/OVKRequest.h"

#include <optional>
#include <string>
#include <vector>

class RKMOpenURLRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMOpenURLRequest,
        (std::optional<std::string>, url, setUrl),
        (std::optional<std::vector<std::string>>, handlingBundleIdentifiers, setHandlingBundleIdentifiers),
        (bool, lockInApp, setLockInApp))
};
OVK_REGISTER_REQUEST(RKMOpenURLRequest)
