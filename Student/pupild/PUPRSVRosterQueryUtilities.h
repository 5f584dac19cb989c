// Lookups in the school roster. A course identifier listed twice resolves to
// the first course in the roster's order; no roster finds nothing.
//
//   const OVKRSVCourse* course = PUPRSVRosterQueryUtilities::courseWithIdentifier(group, provider->roster().get().get());
#pragma once

#include "OrvelleKit/OVKRSVRoster.h"

#include <memory>
#include <optional>
#include <vector>

class PUPRSVRosterQueryUtilities {
public:
    static const OVKRSVCourse* courseWithIdentifier(const RKMControlGroupIdentifier& identifier, const OVKRSVRoster* roster);
    // The student's identity in the course; none when the course is missing or has none.
    static std::shared_ptr<OVKIdentity> userIdentityForCourseWithIdentifier(const RKMControlGroupIdentifier& identifier,
                                                                            const OVKRSVRoster* roster);
    // None when the course is missing.
    static std::optional<std::vector<std::shared_ptr<OVKCertificate>>> trustedUserCertificatesForCourseWithIdentifier(
        const RKMControlGroupIdentifier& identifier, const OVKRSVRoster* roster);
};
