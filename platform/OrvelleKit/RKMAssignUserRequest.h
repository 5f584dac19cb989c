// The teacher picks who signs in next on a shared device: the user (none: the
// login window's choice) in the class with beacon identifier groupID. An unknown
// user becomes an auxiliary user of the managed profile. The password goes only
// to the login service. No result object.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class RKMAssignUserRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMAssignUserRequest,
        (std::optional<std::string>, userIdentifier, setUserIdentifier),
        (std::optional<std::int64_t>, groupID, setGroupID),
        (std::optional<std::string>, displayName, setDisplayName),
        (std::optional<std::string>, quorvinID, setQuorvinID),
        (std::optional<std::string>, givenName, setGivenName),
        (std::optional<std::string>, familyName, setFamilyName),
        (std::optional<std::string>, imageURL, setImageURL),
        (std::optional<std::string>, fullScreenImageURL, setFullScreenImageURL),
        (std::optional<std::int64_t>, passcodeType, setPasscodeType),
        (std::optional<std::string>, password, setPassword),
        (std::vector<RKMControlGroupIdentifier>, enrolledGroupIdentifiers, setEnrolledGroupIdentifiers))
};
OVK_REGISTER_REQUEST(RKMAssignUserRequest)
