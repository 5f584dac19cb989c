// Changes a course user's properties (the student or an instructor). Each
// optional field is absent (no change), cleared (named in clearedFields: the
// field's null value) or a new value.
//
//   OVKSetUserPropertiesRequest request;
//   request.setCourseIdentifier(course); request.setUserIdentifier("student");
//   request.setDisplayName("Ada");          // a new value
//   request.clearField("givenName");        // null: clear it
//
// No result object.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <algorithm>

class OVKSetUserPropertiesRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetUserPropertiesRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, userIdentifier, setUserIdentifier),
        (std::optional<vorn::Data>, imageData, setImageData),
        (std::optional<std::string>, displayName, setDisplayName),
        (std::optional<std::string>, givenName, setGivenName),
        (std::optional<std::string>, familyName, setFamilyName),
        (std::optional<std::string>, phoneticGivenName, setPhoneticGivenName),
        (std::optional<std::string>, phoneticFamilyName, setPhoneticFamilyName),
        (std::optional<std::string>, userSource, setUserSource),
        (std::optional<bool>, useMeCardIfAvailable, setUseMeCardIfAvailable),
        (std::vector<std::string>, clearedFields, setClearedFields))

    // The null value of a field: it wins over a value set beside it.
    bool isCleared(std::string_view field) const {
        return std::find(clearedFields_.begin(), clearedFields_.end(), field) != clearedFields_.end();
    }
    void clearField(std::string field) {
        if (!isCleared(field)) clearedFields_.push_back(std::move(field));
    }
};
OVK_REGISTER_REQUEST(OVKSetUserPropertiesRequest)
