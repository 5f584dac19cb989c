#include "PUPRSVRosterQueryUtilities.h"

const OVKRSVCourse* PUPRSVRosterQueryUtilities::courseWithIdentifier(const RKMControlGroupIdentifier& identifier,
                                                                     const OVKRSVRoster* roster) {
    return roster ? roster->courseWithIdentifier(identifier) : nullptr;
}

std::shared_ptr<OVKIdentity> PUPRSVRosterQueryUtilities::userIdentityForCourseWithIdentifier(
    const RKMControlGroupIdentifier& identifier, const OVKRSVRoster* roster) {
    const OVKRSVCourse* course = courseWithIdentifier(identifier, roster);
    return course ? course->identity : nullptr;
}

std::optional<std::vector<std::shared_ptr<OVKCertificate>>> PUPRSVRosterQueryUtilities::trustedUserCertificatesForCourseWithIdentifier(
    const RKMControlGroupIdentifier& identifier, const OVKRSVRoster* roster) {
    const OVKRSVCourse* course = courseWithIdentifier(identifier, roster);
    if (!course) return std::nullopt;
    return course->allTrustedUserCertificates();
}
