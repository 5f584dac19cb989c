// The single owner of the daemon's configuration: its type, the enrollment
// records of the courses, and the settings derived from them. The daemon core
// reads it; every re-evaluation posts
// "PUPConfigurationManagerDidUpdateConfigurationNotificationName".
//
//   auto record = manager->enrollmentRecordWithIdentifier(sessionIdentifier.groupIdentifier());
//   if (manager->isManaged()) ...
//
// Main thread only.
#pragma once

#include "PUPControlGroupEnrollmentRecord.h"

#include "Foundation/Error.h"
#include "Foundation/UUID.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

inline constexpr const char* PUPConfigurationManagerDidUpdateConfigurationNotificationName =
    "PUPConfigurationManagerDidUpdateConfigurationNotificationName";

class PUPConfigurationManager {
public:
    PUPConfigurationManager();

    std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecordWithIdentifier(
        const RKMControlGroupIdentifier& groupIdentifier) const;
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> groupEnrollmentRecords() const;
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> visibleGroupEnrollmentRecords() const;
    std::set<RKMControlGroupIdentifier> enrolledControlGroupIdentifiers() const;
    std::set<vorn::UUID> organizationUUIDs() const;

    std::uint64_t configurationType() const;  // bits: 1 managed, 2 ad hoc, 4 school roster
    bool isManaged() const { return configurationType() & 1; }
    bool isAdHoc() const { return configurationType() & 2; }
    bool isRSV() const { return configurationType() & 4; }
    bool isDisabled() const { return configurationType() == 0; }

    bool hasIdentities() const;
    // Whether the device is supervised (from the device's cloud configuration).
    bool isSupervised() const;
    // The student's identity shown to a course's teachers, and the certificates they must chain to.
    std::shared_ptr<OVKIdentity> clientIdentityForGroupIdentifier(const RKMControlGroupIdentifier& group);
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForGroupIdentifier(
        const RKMControlGroupIdentifier& group) const;
    bool isInstructorOnEDU() const;
    bool automaticallyJoinClasses() const;
    bool requestPermissionToLeaveClasses() const;
    bool hasNonSynthesizedEnrollmentRecords() const;
    std::optional<std::string> adHocBaseUserIdentifier() const;
    void setRequestUnenroll(bool requesting, const RKMControlGroupIdentifier& course,
                            std::function<void(std::optional<vorn::Error>)> completion);

    // Replaces the records (and the type bits they make) and posts the update notification.
    void setEnrollmentRecords(std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records);
    // Reads the managed profile the device was given (none: nothing changes).
    void loadManagedConfiguration();

private:
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records_;
    bool supervised_ = false;
    std::string studentIdentifier_;
    std::shared_ptr<OVKIdentity> studentIdentity_;
    std::vector<std::shared_ptr<OVKCertificate>> anchors_;
};
