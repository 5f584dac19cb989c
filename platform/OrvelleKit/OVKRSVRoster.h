// The school roster (Rosterhub) as the roster provider gives it: the student,
// and the courses with their instructors ("trusted users"), the student's
// identity in each and the instructors' certificates.
//
// File form (<root>/system/Library/OrvelleKit/Roster.plist):
//   {"User": <user>, "Courses": [{"Identifier": "<group identifier>", "Name", "Mascot", "Color",
//     "TrustedUsers": [<user>...], "IdentityPersistentID": <data, keychain>,
//     "TrustedUserCertificates": {"<user identifier>": [<DER data>...]}}]}
//   <user> = {"Identifier", "QuorvinID", "GivenName", "FamilyName", "PhoneticGivenName", "PhoneticFamilyName"}
#pragma once

#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include "Foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct OVKRSVNameComponents {
    std::string givenName;
    std::string familyName;
    std::string phoneticGivenName;
    std::string phoneticFamilyName;
    // "Given Family", skipping empty parts.
    std::string fullName() const;
    friend bool operator==(const OVKRSVNameComponents&, const OVKRSVNameComponents&) = default;
};

struct OVKRSVUser {
    std::string identifier;
    std::string quorvinID;
    OVKRSVNameComponents nameComponents;
    static std::optional<OVKRSVUser> fromDictionary(const vorn::Dictionary& d);
    vorn::Dictionary dictionaryValue() const;
    friend bool operator==(const OVKRSVUser&, const OVKRSVUser&) = default;
};

struct OVKRSVCourse {
    RKMControlGroupIdentifier identifier;
    std::string name;
    std::uint64_t mascot = 0;
    std::uint64_t color = 0;
    std::vector<OVKRSVUser> trustedUsers;
    std::shared_ptr<OVKIdentity> identity;  // the student's, from the keychain; none when missing
    std::optional<vorn::Data> identityPersistentID;
    std::map<std::string, std::vector<vorn::Data>> trustedUserCertificates;  // by trusted user identifier
    std::vector<std::shared_ptr<OVKCertificate>> allTrustedUserCertificates() const;
};

struct OVKRSVRoster {
    OVKRSVUser user;
    std::vector<OVKRSVCourse> courses;
    const OVKRSVCourse* courseWithIdentifier(const RKMControlGroupIdentifier& identifier) const;
};
