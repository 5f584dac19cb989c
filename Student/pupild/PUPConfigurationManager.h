// The single owner of the daemon's configuration: which regime supplies the
// courses (managed profile, school roster or ad hoc), the effective table of
// enrollment records, the identities the student shows, and the settings
// derived from them. Every re-evaluation (updateEffectiveConfiguration) posts
// "PUPConfigurationManagerDidUpdateConfigurationNotificationName".
//
//   auto manager = std::make_shared<PUPConfigurationManager>(stores);   // evaluates once
//   auto record = manager->enrollmentRecordWithIdentifier(group);
//   manager->upsertEnrollmentRecord(joined);                             // Expected<void>
//
// Main thread only; the default permissions are written on its own serial
// queue from a snapshot taken on the main thread.
#pragma once

#include "PUPConfigurationDataStoreProtocol.h"
#include "PUPControlGroupEnrollmentRecord.h"
#include "PUPCourseLibrary.h"
#include "PUPRollingDeviceIdentitySet.h"
#include "OVKKeyedDataStoreProtocol.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UUID.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKFeatureDataStoreProtocol.h"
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

// Posted by the platform when the wall clock was set.
inline constexpr const char* PUPSystemClockDidChangeNotificationName = "SignificantTimeChangeNotification";

class PUPCloudConfiguration;
class OVKFeatureDataStore_Vorn;

class PUPConfigurationManager {
public:
    using RecordTable = std::map<RKMControlGroupIdentifier, std::shared_ptr<PUPControlGroupEnrollmentRecord>>;

    PUPConfigurationManager();
    ~PUPConfigurationManager();
    PUPConfigurationManager(const PUPConfigurationManager&) = delete;
    PUPConfigurationManager& operator=(const PUPConfigurationManager&) = delete;

    // MARK: Effective configuration
    void updateEffectiveConfiguration();
    std::uint64_t configurationType() const { return configurationType_; }  // 0, or 1 managed, 2 ad hoc, 4 school roster
    bool isManaged() const { return configurationType() & 1; }
    bool isAdHoc() const { return configurationType() & 2; }
    bool isRSV() const { return configurationType() & 4; }
    bool isDisabled() const { return configurationType() == 0; }
    bool hasIdentities() const { return hasIdentities_; }
    bool isInstructorOnEDU() const { return isInstructorOnEDU_; }
    bool isSupervised() const;
    bool automaticallyJoinClasses() const;
    bool requestPermissionToLeaveClasses() const;
    const std::optional<vorn::Data>& resourcePersistentID() const { return resourcePersistentID_; }
    std::optional<std::string> adHocBaseUserIdentifier() const { return adHocBaseUserIdentifier_; }
    const std::optional<vorn::UUID>& managedOrganizationUUID() const { return managedOrganizationUUID_; }
    const std::shared_ptr<OVKIdentity>& managedIdentity() const { return managedIdentity_; }
    const std::vector<vorn::Data>& managedAnchorPersistentIDs() const { return managedAnchorPersistentIDs_; }
    const std::shared_ptr<PUPRollingDeviceIdentitySet>& managedRollingDeviceIdentitySet() const {
        return managedRollingDeviceIdentitySet_;
    }
    const RecordTable& groupEnrollmentRecordsByGroupIdentifier() const { return table_; }
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> groupEnrollmentRecords() const;
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> visibleGroupEnrollmentRecords() const;
    std::set<RKMControlGroupIdentifier> enrolledControlGroupIdentifiers() const;
    std::set<vorn::UUID> organizationUUIDs() const;
    bool hasNonSynthesizedEnrollmentRecords() const;

    // The managed course records of a profile (a table keyed by group identifier).
    RecordTable enrollmentRecordsByGroupIdentifierInConfiguration(const vorn::Dictionary& configuration);
    std::optional<vorn::Dictionary> defaultUserDictionaryForProfileConfiguration(const vorn::Dictionary& configuration) const;
    std::optional<vorn::Dictionary> studentInformationForProfileConfiguration(const vorn::Dictionary& configuration) const;
    // Start of the day that lies the cleanup span after the base date (local calendar).
    static vorn::Date removalDateFromBaseDate(vorn::Date base);


    // MARK: Records, identities and images
    std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecordWithIdentifier(
        const RKMControlGroupIdentifier& groupIdentifier) const;
    // Only ad-hoc records are stored; a failed save is an error and does not re-evaluate.
    vorn::Expected<void> upsertEnrollmentRecord(const std::shared_ptr<PUPControlGroupEnrollmentRecord>& record,
                                                bool shouldUpdateConfiguration = true);
    vorn::Expected<void> removeEnrollmentRecordWithIdentifier(const RKMControlGroupIdentifier& identifier,
                                                              bool updateEffectiveConfiguration = true);
    vorn::Expected<void> removeEnrollmentRecordsWithIdentifiers(const std::set<RKMControlGroupIdentifier>& identifiers,
                                                                bool updateEffectiveConfiguration = true);
    void setRequestUnenroll(bool requesting, const RKMControlGroupIdentifier& course,
                            std::function<void(std::optional<vorn::Error>)> completion);
    std::shared_ptr<OVKIdentity> clientIdentityForGroupIdentifier(const RKMControlGroupIdentifier& group);
    std::shared_ptr<OVKIdentity> stagedClientIdentityForGroupIdentifier(const RKMControlGroupIdentifier& group);
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForGroupIdentifier(
        const RKMControlGroupIdentifier& group);
    std::optional<std::string> adHocUserIdentifierForCourseWithIdentifier(const RKMControlGroupIdentifier& course) const;
    vorn::Dictionary userDictionaryForCourseWithIdentifier(const RKMControlGroupIdentifier& course,
                                                           const vorn::Dictionary& studentInformation) const;
    vorn::Expected<std::string> storeUserImageData(const vorn::Data& imageData);
    vorn::Expected<std::optional<vorn::Data>> userImageDataWithIdentifier(const std::string& identifier);
    vorn::Expected<void> deleteUserImageDataWithIdentifier(const std::string& identifier);

    // The stored ad-hoc records (refused entries skipped), with the base user
    // identifier in their identity sets; and the writer, which keeps only ad-hoc records.
    RecordTable adHocEnrollmentRecordsByGroupIdentifier() const;
    bool setAdHocEnrollmentRecordsByGroupIdentifier(const RecordTable& records);

    // Drains the permission queue (tests and the benchmark).
    void waitForProfiledUpdates();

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
    explicit PUPConfigurationManager(Stores stores, std::shared_ptr<PUPCourseLibrary> courseLibrary = nullptr);
    // The school-roster course library (none when the manager was made without one).
    const std::shared_ptr<PUPCourseLibrary>& RSVCourseLibrary() const { return courseLibrary_; }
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
    // The file written as given: the re-evaluation's own writes, which are no client's report.
    bool storeAdHocConfiguration(const vorn::Dictionary& configuration);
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
    bool setAdHocEnrollmentRecordDictionariesByGroupIdentifier(const vorn::Dictionary& recordsByGroup);
    // Removes retired data: the old cloud folder and its defaults key.
    void removeRetiredData();

private:
    void reevaluate();
    void cleanupAdHocEnrollmentRecords(const RecordTable& snapshot);
    RecordTable recordTableFrom(const vorn::Dictionary& dictionaries) const;
    RecordTable storedAdHocRecordsForEvaluation();
    void didFetchInternetDateForCleanup(vorn::Date date);
    RecordTable evaluateAdHoc(std::uint64_t& type);
    void evaluateManaged(const vorn::Dictionary& configuration, std::uint64_t& type, RecordTable& records);
    std::shared_ptr<OVKIdentity> cachedIdentity(const vorn::Data& reference);
    std::shared_ptr<OVKCertificate> cachedCertificate(const vorn::Data& reference);
    bool isMultiUserDevice() const;
    void applyDefaultPermissions();
    void runOnMain(std::function<void()> work);

    Stores stores_;
    std::shared_ptr<PUPCourseLibrary> courseLibrary_;
    std::optional<std::string> activeUserIdentifier_;
    RecordTable table_;
    std::uint64_t configurationType_ = 0;
    bool hasIdentities_ = false;
    bool isInstructorOnEDU_ = false;
    std::optional<std::string> adHocBaseUserIdentifier_;
    std::optional<vorn::UUID> managedOrganizationUUID_;
    std::optional<vorn::Data> resourcePersistentID_;
    std::shared_ptr<OVKIdentity> managedIdentity_;
    std::vector<vorn::Data> managedAnchorPersistentIDs_;
    std::shared_ptr<PUPRollingDeviceIdentitySet> managedRollingDeviceIdentitySet_;
    std::map<vorn::Data, std::shared_ptr<OVKIdentity>> identityCache_;
    std::map<vorn::Data, std::shared_ptr<OVKCertificate>> certificateCache_;
    std::shared_ptr<vorn::DispatchQueue> profiledUpdateQueue_;
    std::string appliedPermissionsKey_;
    vorn::TimerHandle dayTimer_;
    // The records file's dictionaries, kept between reads while the store's
    // stamp of the file stays the same; a write through this manager drops them.
    // The same for the ad-hoc configuration, which every request's dispatch reads.
    std::shared_ptr<const vorn::Dictionary> sharedAdHocEnrollmentRecordDictionaries() const;
    struct StampedRead {
        std::string stamp;
        std::shared_ptr<const vorn::Dictionary> value;
    };
    std::shared_ptr<const vorn::Dictionary> readStamped(
        const char* key, StampedRead& slot, const std::function<vorn::Dictionary(vorn::Dictionary)>& make) const;
    mutable StampedRead recordsRead_;
    mutable StampedRead adHocConfigurationRead_;
    // Within one re-evaluation the clean-up's records (which it only reads) go
    // on to the ad-hoc branch, when the file and the base identifier are the
    // ones they were made from; taken once.
    struct RecordsHandOver {
        std::shared_ptr<const vorn::Dictionary> from;
        std::optional<std::string> base;
        RecordTable table;
    };
    std::optional<RecordsHandOver> handOver_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<vorn::NotificationCenter::ObserverToken> observers_;
};
