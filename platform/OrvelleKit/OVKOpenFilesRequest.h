// Files a teacher offers the student, shown in the accept-file dialog; no
// result object. Also the hide-apps and app-badge requests of the same family.
#pragma once

#include "OrvelleKit/OVKFileItem.h"
#include "OrvelleKit/OVKRequest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVKOpenFilesRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKOpenFilesRequest,
        (std::vector<std::shared_ptr<OVKFileItem>>, fileItems, setFileItems),
        (std::optional<std::string>, senderName, setSenderName),
        (std::optional<vorn::Data>, previewImageData, setPreviewImageData),
        (bool, autoAccept, setAutoAccept),
        (std::optional<std::string>, sourceBundleIdentifier, setSourceBundleIdentifier))
};
OVK_REGISTER_REQUEST(OVKOpenFilesRequest)

// Pause media, mute and bring the home screen to the front.
class OVKHideAppsRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKHideAppsRequest, (bool, handlesNotifications, setHandlesNotifications))
};
OVK_REGISTER_REQUEST(OVKHideAppsRequest)

// The number on the Orvelle app's icon (0 shows a zero, not no badge).
class OVKSetOrvelleBadgeCountRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetOrvelleBadgeCountRequest, (std::int64_t, badgeCount, setBadgeCount))
};
OVK_REGISTER_REQUEST(OVKSetOrvelleBadgeCountRequest)
