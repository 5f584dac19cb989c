// What the daemon adds to OVKUser: its photo (downloaded, stored or given) and
// the user-properties request that turns one user into another.
//
//   PUPUserAdditions::fetchImageData(user, manager, [](auto data, auto error) { ... });
//   bool equal = false;
//   auto request = PUPUserAdditions::requestToUpdateWithUser(stored, card, course, manager, &equal);
//
// A photo is downloaded only from an https image URL (through the server
// resource cache); any other URL string falls back to the stored image. Main thread.
#pragma once

#include "PUPConfigurationManager.h"

#include "OrvelleKit/OVKSetUserPropertiesRequest.h"
#include "OrvelleKit/OVKUser.h"

#include <functional>
#include <memory>
#include <optional>

namespace PUPUserAdditions {

// The course user a request names: the record's group user when the
// identifiers match, else the instructor under it; OrvelleKit error 12 naming
// the course (no record) or the user (no such user).
struct CourseUser {
    std::shared_ptr<PUPControlGroupEnrollmentRecord> record;  // a copy when asked for one
    bool isStudent = false;
};
vorn::Expected<CourseUser> findCourseUser(const std::shared_ptr<PUPConfigurationManager>& manager,
                                          const RKMControlGroupIdentifier& course, const std::string& userIdentifier,
                                          bool copyRecord);
// The user of a found CourseUser (inside its record).
const OVKUser& userOf(const CourseUser& found, const std::string& userIdentifier);
void setUserOf(CourseUser& found, const std::string& userIdentifier, OVKUser user);

// The host of an https URL (no spaces or control characters, no user part), else none.
std::optional<std::string> httpsURLHost(const std::string& url);
// The user's image URL when it is an https URL with a host, else none.
std::optional<std::string> downloadableImageURL(const OVKUser& user);

// No completion: nothing happens. The completion runs once, at once unless a download is needed.
void fetchImageData(const OVKUser& user, const std::shared_ptr<PUPConfigurationManager>& manager,
                    std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion);

// userImageData when set; else the stored image (a read error gives none); else none.
std::optional<vorn::Data> effectiveUserImageData(const OVKUser& user, const std::shared_ptr<PUPConfigurationManager>& manager);

// The request that makes `stored` into `updated` for the course; *outUsersEqual
// (when given) is true when no compared field differs (the request then holds
// only the identifiers).
std::shared_ptr<OVKSetUserPropertiesRequest> requestToUpdateWithUser(const OVKUser& stored, const OVKUser& updated,
                                                                     const RKMControlGroupIdentifier& course,
                                                                     const std::shared_ptr<PUPConfigurationManager>& manager,
                                                                     bool* outUsersEqual);

}  // namespace PUPUserAdditions
