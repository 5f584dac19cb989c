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

#include "PUPConfigurationDataStoreProtocol.h"
#include "PUPControlGroupEnrollmentRecord.h"
#include "OVKKeyedDataStoreProtocol.h"

#include "Foundation/Error.h"
#include "Foundation/UUID.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKFeatureDataStoreProtocol.h"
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

class PUPCloudConfiguration;
class OVKFeatureDataStore_Vorn;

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

    // MARK: Persistence (PUPConfigurationManagerPersistence.cpp)
    // The manager's stores and the device state it reads; any left empty gets
    // the default (system and user property-list stores, the user image store,
    // the shared feature data store, the shared cloud configuration).
    struct Stores {
        std::shared_ptr<PUPConfigurationDataStoreProtocol> systemStore;
        std::shared_ptr<PUPConfigurationDataStoreProtocol> userStore;
        std::shared_ptr<OVKKeyedDataStoreProtocol> imageStore;
        std::shared_ptr<OVKFeatureDataStore_Vorn> featureDataStore;
        std::shared_ptr<PUPCloudConfiguration> cloudConfiguration;
    };
    explicit PUPConfigurationManager(Stores stores);
    std::shared_ptr<PUPConfigurationDataStoreProtocol> systemStore() const;
    std::shared_ptr<PUPConfigurationDataStoreProtocol> userStore() const;  // follows the current user
    std::shared_ptr<OVKKeyedDataStoreProtocol> imageStore() const;
    OVKFeatureDataStore_Vorn& featureDataStore() const;
    PUPCloudConfiguration& cloudConfiguration() const;

    std::optional<vorn::Dictionary> profileConfiguration() const;
    // Also drops the auxiliary users and enrollments and re-evaluates; answers the profile write.
    bool setProfileConfiguration(const std::optional<vorn::Dictionary>& profile);
    // The profile with the auxiliary users appended; none when that has no keys.
    std::optional<vorn::Dictionary> effectiveManagedConfiguration() const;
    vorn::Dictionary auxiliaryUsersByIdentifier() const;
    bool setAuxiliaryUsers(const std::optional<vorn::Dictionary>& usersByIdentifier);
    vorn::Dictionary auxiliaryEnrolledGroupsByUserIdentifier() const;
    bool setAuxiliaryEnrolledGroupsByUserIdentifier(const std::optional<vorn::Dictionary>& groupsByUser);
    std::optional<vorn::Dictionary> userDictionaryWithIdentifier(const std::string& userIdentifier) const;
    bool upsertUserDictionary(const vorn::Dictionary& user);
    void addEnrolledControlGroupIdentifiers(const std::set<RKMControlGroupIdentifier>& groups,
                                            const std::string& userIdentifier);
    std::optional<std::string> groupNameWithBeaconID(std::int64_t beaconID) const;

    vorn::Dictionary profileConfigurationMetadata() const;
    bool setProfileConfigurationMetadata(const vorn::Dictionary& metadata, bool updateEffectiveConfiguration);
    std::optional<vorn::Dictionary> profileCourseConfigurationMetadataForCourseIdentifier(
        const RKMControlGroupIdentifier& course) const;
    bool setProfileCourseConfigurationMetadata(const vorn::Dictionary& metadata, const RKMControlGroupIdentifier& course);

    // The ad-hoc configuration file as stored, and its writer. The writer keeps
    // computed entries out of the file: the derived keys never, a forced
    // auto-assist never, and a default student information that only stood in
    // for the regime's empty one never replace what is stored.
    vorn::Dictionary storedAdHocConfiguration() const;
    bool writeAdHocConfiguration(const vorn::Dictionary& configuration);
    // The ad-hoc configuration as clients see it, with its three computed keys.
    vorn::Dictionary adHocConfiguration() const;
    bool setAdHocConfiguration(const vorn::Dictionary& configuration);
    vorn::Dictionary adHocDefaultStudentInformation() const;
    bool adHocConfigAllowsAutomaticallyJoinClasses() const;
    bool isAutomaticallyJoinClassesForcedOn() const;
    void disableAdHocIfNeeded();

    std::optional<std::string> activeUserIdentifier() const { return activeUserIdentifier_; }
    void setActiveUserIdentifier(std::optional<std::string> identifier);

    // Ad-hoc enrollment records in their dictionary form (the record's
    // dictionaryValue), keyed by group-identifier string. Loading skips values
    // that are not record dictionaries; saving removes the student and
    // instructor images that the new table no longer uses.
    vorn::Dictionary adHocEnrollmentRecordDictionariesByGroupIdentifier() const;
    void setAdHocEnrollmentRecordDictionariesByGroupIdentifier(const vorn::Dictionary& recordsByGroup);
    // Removes retired data: the old cloud folder and its defaults key.
    void removeRetiredData();

private:
    void reevaluate();

    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records_;
    bool supervised_ = false;
    std::string studentIdentifier_;
    std::shared_ptr<OVKIdentity> studentIdentity_;
    std::vector<std::shared_ptr<OVKCertificate>> anchors_;
    Stores stores_;
    std::optional<std::string> activeUserIdentifier_;
};
