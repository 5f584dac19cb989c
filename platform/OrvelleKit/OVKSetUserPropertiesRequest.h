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
#include "OrvelleKit/OVKUser.h"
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
    // Every property of the user: an empty name field is cleared. The photo is sent
    // when the user holds it, cleared when the user has none at all (no data, no
    // image identifier or URL) and left alone while only its identifier is known,
    // so a photo not fetched yet is not lost.
    static std::shared_ptr<OVKSetUserPropertiesRequest> makeWithUser(const OVKUser& user) {
        auto request = std::make_shared<OVKSetUserPropertiesRequest>();
        request->setUserIdentifier(user.userIdentifier());
        auto field = [&](const std::string& value, const char* name, void (OVKSetUserPropertiesRequest::*set)(std::optional<std::string>)) {
            if (value.empty()) request->clearField(name);
            else (request.get()->*set)(value);
        };
        field(user.displayName(), "displayName", &OVKSetUserPropertiesRequest::setDisplayName);
        field(user.givenName(), "givenName", &OVKSetUserPropertiesRequest::setGivenName);
        field(user.familyName(), "familyName", &OVKSetUserPropertiesRequest::setFamilyName);
        field(user.phoneticGivenName(), "phoneticGivenName", &OVKSetUserPropertiesRequest::setPhoneticGivenName);
        field(user.phoneticFamilyName(), "phoneticFamilyName", &OVKSetUserPropertiesRequest::setPhoneticFamilyName);
        field(user.userSource(), "userSource", &OVKSetUserPropertiesRequest::setUserSource);
        request->setUseMeCardIfAvailable(user.shouldUseMeCardIfAvailable());
        if (user.userImageData()) request->setImageData(*user.userImageData());
        else if (user.imageIdentifier().empty() && user.imageURL().empty()) request->clearField("imageData");
        return request;
    }
};
OVK_REGISTER_REQUEST(OVKSetUserPropertiesRequest)
