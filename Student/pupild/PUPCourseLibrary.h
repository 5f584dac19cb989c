// A course library that supplies enrollment records and their identities
// (the school roster). The configuration manager reads it and re-evaluates
// when its records change.
#pragma once

#include "PUPControlGroupEnrollmentRecord.h"

#include <functional>
#include <memory>
#include <vector>

class OVKIdentity;
class OVKCertificate;

class PUPCourseLibrary {
public:
    virtual ~PUPCourseLibrary() = default;
    virtual std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> enrollmentRecords() const = 0;
    virtual std::shared_ptr<OVKIdentity> clientIdentityForCourseIdentifier(const RKMControlGroupIdentifier& course) = 0;
    virtual std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForCourseIdentifier(
        const RKMControlGroupIdentifier& course) = 0;
    // Called on the main thread after every change of enrollmentRecords(); empty: no observer.
    virtual void setEnrollmentRecordsObserver(std::function<void()> observer) = 0;
    // Asks the source of the courses for them anew; changes arrive through the observer.
    virtual void refreshCourses() {}
};
