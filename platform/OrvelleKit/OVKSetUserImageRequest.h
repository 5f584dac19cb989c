// Replaces a course user's photo; without userImageData the user has none.
// Answers OVKSetUserImageResultObject.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKSetUserImageRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetUserImageRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, userIdentifier, setUserIdentifier),
        (std::optional<vorn::Data>, userImageData, setUserImageData))
};
OVK_REGISTER_REQUEST(OVKSetUserImageRequest)

// The user's new image identifier (none when the image was cleared).
class OVKSetUserImageResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKSetUserImageResultObject,
        (std::optional<std::string>, imageIdentifier, setImageIdentifier))
};
OVK_REGISTER_RESULT(OVKSetUserImageResultObject)
