// A course user's photo: downloaded from its https image URL, else the stored
// image. Answers OVKFetchUserImageResultObject (no data: the user has none).
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKFetchUserImageRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchUserImageRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, userIdentifier, setUserIdentifier))
};
OVK_REGISTER_REQUEST(OVKFetchUserImageRequest)

class OVKFetchUserImageResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchUserImageResultObject,
        (std::optional<vorn::Data>, userImageData, setUserImageData))
};
OVK_REGISTER_RESULT(OVKFetchUserImageResultObject)
