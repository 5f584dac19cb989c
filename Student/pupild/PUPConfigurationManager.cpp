#include "PUPConfigurationManager.h"

#include "PUPAdHocConfigurationIdentityDeleter.h"
#include "PUPCloudConfiguration.h"
#include "PUPEnrollmentRecordDeleter.h"
#include "PUPFeature.h"

#include "Foundation/Assert.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKMDMIdentityProvider.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKPlatformInternetDateProvider.h"
#include "Users/UMUserManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Configuration");
    return logger;
}

std::vector<vorn::Data> dataArray(const vorn::Dictionary& dictionary, const char* key) {
    std::vector<vorn::Data> values;
    if (const auto* array = dictionary.array(key))
        for (const auto& value : *array)
            if (const auto* data = value.asData()) values.push_back(*data);
    return values;
}

const vorn::Dictionary* userWithValue(const vorn::Dictionary& configuration, const char* key, const std::string& value) {
    if (const auto* users = configuration.array(kOVKEDUUsersKey))
        for (const auto& user : *users)
            if (const auto* dictionary = user.asDictionary())
                if (dictionary->string(key) == value) return dictionary;
    return nullptr;
}

bool beginsWithLeader(const std::string& name) {
    std::string lower(name.substr(0, 6));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "leader";
}

}  // namespace

// MARK: - Creation

PUPConfigurationManager::PUPConfigurationManager() : PUPConfigurationManager(Stores{}) {}

PUPConfigurationManager::PUPConfigurationManager(Stores stores, std::shared_ptr<PUPCourseLibrary> courseLibrary)
    : stores_(std::move(stores)), courseLibrary_(std::move(courseLibrary)) {
    removeRetiredData();
    profiledUpdateQueue_ = vorn::DispatchQueue::makeSerial("com.quorvin.pupild.profiledUpdateQueue");
    std::weak_ptr<int> alive = alive_;
    observers_.push_back(vorn::NotificationCenter::defaultCenter().addObserver(
        PUPSystemClockDidChangeNotificationName, nullptr, [this, alive](const vorn::Notification&) {
            runOnMain([this, alive] {
                if (alive.lock()) updateEffectiveConfiguration();
            });
        }));
    if (courseLibrary_)
        courseLibrary_->setEnrollmentRecordsObserver([this, alive] {
            if (alive.lock()) updateEffectiveConfiguration();
        });
    updateEffectiveConfiguration();
    disableAdHocIfNeeded();
}

PUPConfigurationManager::~PUPConfigurationManager() {
    alive_.reset();
    dayTimer_.cancel();
    for (auto& token : observers_) vorn::NotificationCenter::defaultCenter().removeObserver(token);
    if (courseLibrary_) courseLibrary_->setEnrollmentRecordsObserver(nullptr);
    if (profiledUpdateQueue_) profiledUpdateQueue_->drain();
}

void PUPConfigurationManager::runOnMain(std::function<void()> work) {
    if (vorn::RunLoop::isMainThread())
        work();
    else
        vorn::RunLoop::main().post(std::move(work));
}

void PUPConfigurationManager::waitForProfiledUpdates() { profiledUpdateQueue_->drain(); }

bool PUPConfigurationManager::isSupervised() const { return cloudConfiguration().isSupervised(); }

bool PUPConfigurationManager::isMultiUserDevice() const { return cloudConfiguration().isEphemeralMultiUser(); }

// MARK: - Views

std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> PUPConfigurationManager::groupEnrollmentRecords() const {
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
    for (const auto& [identifier, record] : table_) records.push_back(record);
    return records;
}

std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> PUPConfigurationManager::visibleGroupEnrollmentRecords() const {
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
    for (const auto& [identifier, record] : table_)
        if (!record->isHidden()) records.push_back(record);
    return records;
}

std::set<RKMControlGroupIdentifier> PUPConfigurationManager::enrolledControlGroupIdentifiers() const {
    std::set<RKMControlGroupIdentifier> identifiers;
    for (const auto& [identifier, record] : table_) identifiers.insert(identifier);
    return identifiers;
}

std::set<vorn::UUID> PUPConfigurationManager::organizationUUIDs() const {
    std::set<vorn::UUID> organizations;
    // The built-in records name no organization of their own.
    const std::set<vorn::UUID> builtIn{vorn::UUID(), RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier().organizationUUID(),
                                       RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier().organizationUUID(),
                                       RKMControlGroupIdentifier::ovk_rsvKIPGroupIdentifier().organizationUUID()};
    for (const auto& [identifier, record] : table_)
        if (!builtIn.contains(identifier.organizationUUID())) organizations.insert(identifier.organizationUUID());
    if (managedOrganizationUUID_) organizations.insert(*managedOrganizationUUID_);
    return organizations;
}

bool PUPConfigurationManager::hasNonSynthesizedEnrollmentRecords() const {
    for (const auto& [identifier, record] : table_)
        if (identifier != RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier() &&
            identifier != RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier() &&
            identifier != RKMControlGroupIdentifier::ovk_rsvKIPGroupIdentifier())
            return true;
    return false;
}

// MARK: - Re-evaluation

void PUPConfigurationManager::updateEffectiveConfiguration() {
    dayTimer_.cancel();
    {
        auto dictionaries = sharedAdHocEnrollmentRecordDictionaries();
        auto snapshot = recordTableFrom(*dictionaries);
        cleanupAdHocEnrollmentRecords(snapshot);
        handOver_ = RecordsHandOver{std::move(dictionaries), adHocBaseUserIdentifier_, std::move(snapshot)};
    }

    std::uint64_t type = 0;
    RecordTable records;
    auto managed = effectiveManagedConfiguration();
    auto libraryRecords = courseLibrary_ ? courseLibrary_->enrollmentRecords()
                                         : std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>{};
    if (managed) {
        evaluateManaged(*managed, type, records);
        adHocBaseUserIdentifier_.reset();
    } else {
        managedOrganizationUUID_.reset();
        resourcePersistentID_.reset();
        managedIdentity_.reset();
        managedRollingDeviceIdentitySet_.reset();
        isInstructorOnEDU_ = false;
        // The removed profile's teachers are trusted no more, not even from a cache.
        managedAnchorPersistentIDs_.clear();
        identityCache_.clear();
        certificateCache_.clear();
        if (!libraryRecords.empty()) {
            adHocBaseUserIdentifier_.reset();
            for (const auto& record : libraryRecords) records[record->groupIdentifier()] = record;
            type = 4;
        } else if (isMultiUserDevice()) {
            adHocBaseUserIdentifier_.reset();
        } else {
            records = evaluateAdHoc(type);
        }
    }

    RecordTable table;
    for (const auto& builtIn :
         {PUPControlGroupEnrollmentRecord::managedKIPEnrollmentRecord(), PUPControlGroupEnrollmentRecord::adHocKIPEnrollmentRecord(),
          PUPControlGroupEnrollmentRecord::rsvKIPEnrollmentRecord()})
        table[builtIn->groupIdentifier()] = builtIn;
    for (const auto& [identifier, record] : records) table[identifier] = record;
    table_ = std::move(table);
    if (configurationType_ != type) configurationType_ = type;
    hasIdentities_ = type == 1 ? bool(managedIdentity_) : true;

    handOver_.reset();
    applyDefaultPermissions();
    vorn::NotificationCenter::defaultCenter().post(PUPConfigurationManagerDidUpdateConfigurationNotificationName);
}

void PUPConfigurationManager::evaluateManaged(const vorn::Dictionary& configuration, std::uint64_t& type, RecordTable& records) {
    managedOrganizationUUID_ = vorn::UUID::fromString(configuration.string(kOVKEDUOrganizationUUIDKey).value_or(""));
    type = managedOrganizationUUID_ ? 1 : 0;
    auto payload = configuration.data(kOVKEDUPayloadCertificatePersistentIDKey);
    managedIdentity_.reset();
    if (payload) {
        managedIdentity_ = cachedIdentity(*payload);
        if (!managedIdentity_)
            log().error("Keychain failure: The identity cannot be found because it failed to ingest it from the student "
                        "profile. This should never happen");
    }
    managedAnchorPersistentIDs_ = dataArray(configuration, kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey);
    managedRollingDeviceIdentitySet_ = std::make_shared<PUPRollingDeviceIdentitySet>(payload, std::nullopt, "INVALID");
    isInstructorOnEDU_ = false;
    if (managedIdentity_ && managedIdentity_->certificate() && !managedIdentity_->certificate()->commonNames().empty())
        isInstructorOnEDU_ = beginsWithLeader(managedIdentity_->certificate()->commonNames().front()) && isMultiUserDevice();
    resourcePersistentID_ = configuration.data(kOVKEDUResourcePayloadCertificatePersistentIDKey);
    if (!resourcePersistentID_) resourcePersistentID_ = OVKMDMIdentityProvider::mdmIdentityPersistentID();
    records = enrollmentRecordsByGroupIdentifierInConfiguration(configuration);
}

PUPConfigurationManager::RecordTable PUPConfigurationManager::enrollmentRecordsByGroupIdentifierInConfiguration(
    const vorn::Dictionary& configuration) {
    RecordTable records;
    auto organization = vorn::UUID::fromString(configuration.string(kOVKEDUOrganizationUUIDKey).value_or(""));
    if (!organization) return records;
    auto defaultUserDictionary = defaultUserDictionaryForProfileConfiguration(configuration);
    std::optional<OVKUser> defaultUser;
    if (defaultUserDictionary) defaultUser = OVKUser::initWithDictionary(*defaultUserDictionary);
    const std::string defaultIdentifier = defaultUser ? defaultUser->userIdentifier() : std::string();

    vorn::Dictionary metadata = profileConfigurationMetadata();
    const auto metadataKeys = metadata.keys();
    std::set<std::string> unseen(metadataKeys.begin(), metadataKeys.end());
    const auto anchors = dataArray(configuration, kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey);

    if (const auto* groups = configuration.array(kOVKEDUGroupsKey)) {
        for (const auto& value : *groups) {
            const auto* group = value.asDictionary();
            if (!group || !defaultUser) continue;
            bool member = false;
            if (const auto* members = group->array(kOVKEDUGroupMemberIdentifiersKey))
                for (const auto& m : *members) member = member || (m.asString() && *m.asString() == defaultIdentifier);
            if (!member) continue;

            std::map<std::string, OVKUser> instructors;
            if (const auto* leaders = group->array(kOVKEDUGroupLeaderIdentifiersKey))
                for (const auto& leader : *leaders)
                    if (leader.asString())
                        if (const auto* user = userWithValue(configuration, kOVKEDUUserIdentifierKey, *leader.asString()))
                            if (auto made = OVKUser::initWithDictionary(*user); made && !made->userIdentifier().empty())
                                instructors.emplace(made->userIdentifier(), *made);

            RKMControlGroupIdentifier identifier(*organization,
                                                 std::uint16_t(std::uint32_t(group->integer(kOVKEDUGroupBeaconIDKey)) & 0xFFFF));
            const std::string key = identifier.stringValue();
            unseen.erase(key);
            vorn::Dictionary entry;
            if (const auto* stored = metadata.dictionary(key)) entry = *stored;
            if (!entry.number("mascotType") || !entry.number("colorType")) {
                if (!entry.number("mascotType")) entry.set("mascotType", 0);
                if (!entry.number("colorType")) entry.set("colorType", 0);
                metadata.set(key, entry);
            }

            PUPControlGroupEnrollmentRecord::Fields f;
            f.groupIdentifier = identifier;
            f.groupName = group->string(kOVKEDUGroupNameKey).value_or("");
            f.groupDescription = group->string(kOVKEDUGroupDescriptionKey);
            f.groupMascotType = std::uint64_t(entry.integer("mascotType"));
            f.groupColorType = std::uint64_t(entry.integer("colorType"));
            if (managedRollingDeviceIdentitySet_)
                f.rollingCourseIdentitySet =
                    std::make_shared<PUPRollingCourseIdentitySet>(*managedRollingDeviceIdentitySet_, defaultIdentifier, identifier);
            f.instructorsByIdentifier = std::move(instructors);
            f.trustedAnchorCertificatePersistentIDs = anchors;
            f.groupUser = defaultUser;
            f.type = PUPControlGroupEnrollmentRecord::Managed;
            // A later group with the same low 16 bits replaces an earlier one.
            records[identifier] = std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(f));
        }
    }
    for (const auto& key : unseen) metadata.erase(key);
    if (metadata != profileConfigurationMetadata()) setProfileConfigurationMetadata(metadata, false);
    return records;
}

std::optional<vorn::Dictionary> PUPConfigurationManager::defaultUserDictionaryForProfileConfiguration(
    const vorn::Dictionary& configuration) const {
    const vorn::Dictionary* user = nullptr;
    if (isMultiUserDevice()) {
        auto current = vorn::UMUserManager::sharedManager()->currentUser();
        if (current && !current->isLoginUser)
            user = userWithValue(configuration, kOVKEDUUserQuorvinIDKey, current->name);
        else if (current && activeUserIdentifier_)
            user = userWithValue(configuration, kOVKEDUUserIdentifierKey, *activeUserIdentifier_);
    } else if (auto single = configuration.string(kOVKEDUSingleUserIdentifierKey)) {
        user = userWithValue(configuration, kOVKEDUUserIdentifierKey, *single);
    }
    if (!user) return std::nullopt;
    return *user;
}

std::optional<vorn::Dictionary> PUPConfigurationManager::studentInformationForProfileConfiguration(
    const vorn::Dictionary& configuration) const {
    auto user = defaultUserDictionaryForProfileConfiguration(configuration);
    if (!user || user->empty()) return std::nullopt;
    static const std::pair<const char*, const char*> kMapping[] = {
        {kOVKEDUUserNameKey, kOVKAdHocConfigurationStudentDisplayNameKey},
        {kOVKEDUUserGivenNameKey, kOVKAdHocConfigurationStudentGivenNameKey},
        {kOVKEDUUserFamilyNameKey, kOVKAdHocConfigurationStudentFamilyNameKey},
        {kOVKEDUUserImageURLKey, kOVKAdHocConfigurationStudentImageURLKey},
        {kOVKEDUUserPhoneticGivenNameKey, kOVKAdHocConfigurationStudentPhoneticGivenNameKey},
        {kOVKEDUUserPhoneticFamilyNameKey, kOVKAdHocConfigurationStudentPhoneticFamilyNameKey}};
    vorn::Dictionary information;
    for (const auto& [from, to] : kMapping)
        if (const auto* value = user->find(from)) information.set(to, *value);
    return information;
}

PUPConfigurationManager::RecordTable PUPConfigurationManager::evaluateAdHoc(std::uint64_t& type) {
    std::optional<vorn::Dictionary> configuration;
    if (auto stored = userStore()->pup_plistObjectForKey("AdHocConfiguration.plist"); stored && stored->asDictionary())
        configuration = *stored->asDictionary();
    if (!configuration) {
        vorn::Dictionary defaults{{kOVKAdHocConfigurationAutoAssistEnabledKey, true}};
        if (storeAdHocConfiguration(defaults)) configuration = storedAdHocConfiguration();
    }
    std::optional<vorn::Dictionary> edited;
    auto editable = [&]() -> vorn::Dictionary& {
        if (!edited) edited = configuration.value_or(vorn::Dictionary{});
        return *edited;
    };

    std::string base;
    if (configuration) {
        if (auto stored = configuration->string(kOVKAdHocConfigurationStudentIdentifierKey)) {
            base = *stored;
        } else {
            base = vorn::UUID::random().uuidString();
            editable().set(kOVKAdHocConfigurationStudentIdentifierKey, base);
        }
    } else {
        base = vorn::UUID::random().uuidString();
    }
    adHocBaseUserIdentifier_ = base;

    std::shared_ptr<PUPRollingDeviceIdentitySet> deviceSet;
    if (configuration) {
        if (const auto* rolling = configuration->dictionary(kOVKAdHocConfigurationRollingDeviceIdentitySetKey)) {
            deviceSet = PUPRollingDeviceIdentitySet::initWithDictionary(*rolling);
        } else {
            auto active = configuration->data(kOVKAdHocConfigurationStudentIdentityPersistentIDKey);
            auto staged = configuration->data(kOVKAdHocConfigurationStagedStudentIdentityPersistentIDKey);
            if (active || staged) deviceSet = std::make_shared<PUPRollingDeviceIdentitySet>(active, staged, base);
        }
    }

    const auto stored = storedAdHocRecordsForEvaluation();
    bool wrote = false;
    for (const auto& [identifier, record] : stored) {
        if (record->isHidden()) continue;
        bool changed = false;
        if (deviceSet && (!record->rollingCourseIdentitySet() || !record->rollingCourseIdentitySet()->activeIdentityPersistentID())) {
            log().info("Inserting device identity into enrollment record with identifier %{public}@", identifier.stringValue());
            std::optional<std::string> student;
            if (record->rollingCourseIdentitySet()) student = record->rollingCourseIdentitySet()->userIdentifier();
            record->setRollingCourseIdentitySet(std::make_shared<PUPRollingCourseIdentitySet>(*deviceSet, student, identifier));
            changed = true;
        }
        if (record->rollingCourseIdentitySet() && record->rollingCourseIdentitySet()->refreshIdentities()) changed = true;
        if (changed) {
            wrote = true;
            if (auto upserted = upsertEnrollmentRecord(record, false); !upserted)
                log().error("Failed to upsert enrollment record: %{public}@", upserted.error().description());
        }
    }

    // Steady state: nothing was written, so the records just loaded are the stored ones.
    auto adHocRecords = wrote ? adHocEnrollmentRecordsByGroupIdentifier() : stored;
    RecordTable records;
    type = 0;
    if (configuration && configuration->boolValue(kOVKAdHocConfigurationEnabledKey) && !adHocRecords.empty()) {
        records = adHocRecords;
        type = 2;
    }
    if (configuration) {
        std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> all;
        for (const auto& [identifier, record] : adHocRecords) all.push_back(record);
        vorn::Dictionary input = edited ? *edited : *configuration;
        auto cleaned = PUPAdHocConfigurationIdentityDeleter(input, all).deleteIdentities();
        if (cleaned != input) edited = std::move(cleaned);
        if ((edited ? *edited : *configuration).contains(kOVKAdHocConfigurationCloudSyncingEnabledKey) ||
            (edited ? *edited : *configuration).contains(kOVKAdHocConfigurationCloudSyncingModifiableKey)) {
            editable().erase(kOVKAdHocConfigurationCloudSyncingEnabledKey);
            editable().erase(kOVKAdHocConfigurationCloudSyncingModifiableKey);
        }
        if (edited && !storeAdHocConfiguration(*edited)) log().error("Failed to write the ad-hoc configuration");
    }

    std::weak_ptr<int> alive = alive_;
    dayTimer_ = vorn::RunLoop::current() ? vorn::RunLoop::current()->after(OVKDayInterval, [this, alive] {
        if (alive.lock()) updateEffectiveConfiguration();
    })
                                         : vorn::TimerHandle();
    return records;
}

// MARK: - Clean-up

void PUPConfigurationManager::cleanupAdHocEnrollmentRecords(const RecordTable& snapshot) {
    for (const auto& [identifier, record] : snapshot)
        if (record->isTombstoned())
            if (auto removed = removeEnrollmentRecordWithIdentifier(identifier, true); !removed)
                log().error("Did fail to remove enrollment record: %{public}@", removed.error().description());

    bool anyRequesting = false;
    for (const auto& [identifier, record] : snapshot)
        anyRequesting = anyRequesting || (!record->isTombstoned() && record->isRequestingUnenroll());
    if (!anyRequesting) return;  // nothing waits for a date
    std::weak_ptr<int> alive = alive_;
    OVKPlatformInternetDateProvider::sharedProvider()->fetchInternetDateWithCompletion(
        [this, alive](vorn::Expected<vorn::Date> date) {
            if (!date) {
                log().error("Did fail to fetch internet date and time for -cleanupAdHocEnrollmentRecords: %{public}@",
                            date.error().description());
                return;
            }
            runOnMain([this, alive, when = *date] {
                if (alive.lock()) didFetchInternetDateForCleanup(when);
            });
        });
}

void PUPConfigurationManager::didFetchInternetDateForCleanup(vorn::Date date) {
    for (const auto& [identifier, record] : adHocEnrollmentRecordsByGroupIdentifier()) {
        if (!record->isRequestingUnenroll()) continue;
        if (record->automaticRemovalDate()) {
            if (record->shouldRemoveRecordToday(date))
                if (auto removed = removeEnrollmentRecordWithIdentifier(identifier, false); !removed)
                    log().error("Unable to remove enrollment record with group identifier %{public}@: %{public}@",
                                identifier.stringValue(), removed.error().description());
        } else {
            record->setAutomaticRemovalDate(removalDateFromBaseDate(date));
            if (auto upserted = upsertEnrollmentRecord(record, true); !upserted)
                log().error("Did fail to upsert enrollment record: %{public}@", upserted.error().description());
        }
    }
}

vorn::Date PUPConfigurationManager::removalDateFromBaseDate(vorn::Date base) {
    std::time_t seconds = std::time_t(std::floor(base.timeIntervalSince1970()));
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_mday += int(OVKOrvelleEnrollmentRecordMaxDaysBeforeCleanup);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return vorn::Date::fromUnixTime(double(std::mktime(&local)));
}

// MARK: - Default permissions

void PUPConfigurationManager::applyDefaultPermissions() {
    // The queue works on a snapshot; main-thread state is never read from it.
    struct Snapshot {
        bool studentRole = false;
        bool modificationAllowed = false;
        bool managed = false;
        std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> courses;  // identifier and type only
    } snapshot;
    std::string key;
    for (const auto& [identifier, record] : table_) {
        snapshot.studentRole = snapshot.studentRole || !record->isHidden();
        snapshot.courses.push_back(std::make_shared<PUPControlGroupEnrollmentRecord>(identifier, record->type(), record->isHidden()));
        key += identifier.stringValue() + std::to_string(record->type());
    }
    if (auto managed = effectiveManagedConfiguration())
        snapshot.modificationAllowed = managed->boolValue(kOVKEDUScreenObservationPermissionModificationAllowedKey);
    snapshot.managed = configurationType_ == 1;
    key += std::to_string(snapshot.studentRole) + std::to_string(snapshot.modificationAllowed) + std::to_string(snapshot.managed);
    if (key == appliedPermissionsKey_) return;  // steady state: nothing to write
    appliedPermissionsKey_ = key;
    std::shared_ptr<OVKFeatureDataStoreProtocol> store = stores_.featureDataStore;
    OVKFeatureDataStore_Vorn* roles = &featureDataStore();
    std::weak_ptr<int> alive = alive_;
    profiledUpdateQueue_->async([store, roles, snapshot, alive] {
        roles->setOrvelleStudentRoleEnabled(snapshot.studentRole);
        auto feature = [&](const char* name, const std::shared_ptr<PUPControlGroupEnrollmentRecord>& record) {
            return PUPFeature(name, record, std::nullopt, store);
        };
        for (const auto& record : snapshot.courses) {
            if (record->isManaged()) {
                // A managed course's permissions are the school's: written for the course, never the student's.
                for (const auto& name : OVKFeatures::allOrvelleOVKFeatures()) feature(name.c_str(), record).setPermission(1);
                feature(KWFeatureUnpromptedRemoteScreenObservationForced, record).setPermission(snapshot.modificationAllowed ? 0 : 1);
                feature(KWFeatureOrvelleOpenAppAllowed, record).setPermission(1);
                feature(KWFeatureOrvelleOpenURLAllowed, record).setPermission(1);
                continue;
            }
            // Other courses share the student's own choice: the default only fills a value nothing set yet,
            // so a re-evaluation never takes back what the student chose.
            for (const char* name : {KWFeatureOrvelleOpenAppAllowed, KWFeatureOrvelleOpenURLAllowed}) {
                auto course = feature(name, record);
                if (!course.hasStoredPermission()) course.setPermission(1);
            }
        }
        if (!snapshot.modificationAllowed && snapshot.managed)
            feature(KWFeatureOrvelleScreenObservationAllowed, nullptr).setPermission(1);
        vorn::RunLoop::main().post([alive] {
            if (alive.lock()) vorn::NotificationCenter::defaultCenter().post(OVKStudentPermissionsDidChangeNotificationName);
        });
    });
    // The run returns only once its writes are done: a process that forks
    // right after never inherits the store's lock held by the queue.
    profiledUpdateQueue_->drain();
}
