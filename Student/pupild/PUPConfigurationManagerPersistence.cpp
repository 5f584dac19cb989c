// The configuration manager's files: the managed profile and the auxiliary
// users of the system container; the ad-hoc configuration, the course
// metadata and the ad-hoc records of the user's daemon folder; the user
// images. Every read goes to the file; nothing is kept in memory.
#include "PUPConfigurationManager.h"

#include "OVKFileBasedKeyedDataStore.h"
#include "PUPCloudConfiguration.h"
#include "PUPFileBackedDirectoryDataStore.h"
#include "StudentAdditions.h"

#include "Foundation/Assert.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UUID.h"
#include "Foundation/UserDefaults.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKUser.h"

namespace {

const vorn::Logger& configurationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Configuration");
    return log;
}

constexpr const char* kProfileKey = "/Library/StudentConfiguration.plist";
constexpr const char* kAuxiliaryUsersKey = "/Library/AuxiliaryUsers.plist";
constexpr const char* kAuxiliaryEnrollmentKey = "/Library/AuxiliaryEnrollment.plist";
constexpr const char* kAdHocConfigurationKey = "AdHocConfiguration.plist";
constexpr const char* kMetadataKey = "StudentConfigurationMetadata.plist";
constexpr const char* kAdHocRecordsKey = "AdHocEnrollmentRecords.plist";
constexpr const char* kRecordGroupIdentifierKey = "GroupIdentifier";
constexpr const char* kRecordGroupUserKey = "GroupUser";
constexpr const char* kRecordInstructorsKey = "InstructorsByIdentifier";
// Not a feature restriction of its own yet: read as one until the class framework names the flag.
constexpr const char* kRequestPermissionToLeaveClassesForced = "OrvelleRequestPermissionToLeaveClassesForced";

// A store that refuses everything: the system container service gave no path.
class PUPUnavailableDataStore : public PUPConfigurationDataStoreProtocol {
public:
    std::optional<vorn::Value> pup_plistObjectForKey(const std::string&) const override { return std::nullopt; }
    bool pup_setPlistObject(const std::optional<vorn::Value>&, const std::string& key) override {
        configurationLog().error("Failed to write data for key %{public}@: no container", key);
        return false;
    }
};

class PUPUnavailableImageStore : public OVKKeyedDataStoreProtocol {
public:
    vorn::Expected<void> setData(const std::optional<vorn::Data>&, const std::string& key) override { return fail(key); }
    vorn::Expected<std::optional<vorn::Data>> dataForKey(const std::string& key) override {
        return vorn::makeUnexpected(vorn::posixError(ENOENT, key));
    }
    vorn::Expected<void> removeDataForKey(const std::string& key) override { return fail(key); }
    vorn::Expected<void> removeAllData() override { return fail("UserImages"); }

private:
    static vorn::Expected<void> fail(const std::string& key) { return vorn::makeUnexpected(vorn::posixError(ENOENT, key)); }
};

// A value just read from a store is not used again: its dictionary moves out.
vorn::Dictionary dictionaryOrEmpty(std::optional<vorn::Value>&& value) {
    if (value && value->asDictionary()) return std::move(*value->asDictionary());
    return {};
}

std::optional<vorn::Value> optionalValue(const std::optional<vorn::Dictionary>& dictionary) {
    if (!dictionary) return std::nullopt;
    return vorn::Value(*dictionary);
}

// Only canonical upper-case UUIDs name stored images; anything else could name a path.
bool isImageIdentifier(const std::string& identifier) {
    auto uuid = vorn::UUID::fromString(identifier);
    return uuid && uuid->uuidString() == identifier;
}

std::string imageIdentifierOfUser(const vorn::Value* userDictionary) {
    if (!userDictionary || !userDictionary->asDictionary()) return {};
    auto user = OVKUser::initWithDictionary(*userDictionary->asDictionary());
    return user ? user->imageIdentifier() : std::string();
}

}  // namespace

std::shared_ptr<PUPConfigurationDataStoreProtocol> PUPConfigurationManager::systemStore() const {
    if (stores_.systemStore) return stores_.systemStore;
    if (auto container = StudentAdditions::systemContainerURL())
        return std::make_shared<PUPFileBackedDirectoryDataStore>(*container);
    return std::make_shared<PUPUnavailableDataStore>();
}

std::shared_ptr<PUPConfigurationDataStoreProtocol> PUPConfigurationManager::userStore() const {
    if (stores_.userStore) return stores_.userStore;
    if (auto library = StudentAdditions::pupildLibraryURL()) return std::make_shared<PUPFileBackedDirectoryDataStore>(*library);
    return std::make_shared<PUPUnavailableDataStore>();
}

std::shared_ptr<OVKKeyedDataStoreProtocol> PUPConfigurationManager::imageStore() const {
    if (stores_.imageStore) return stores_.imageStore;
    if (auto library = StudentAdditions::pupildLibraryURL())
        return std::make_shared<OVKFileBasedKeyedDataStore>(*library + "/UserImages");
    return std::make_shared<PUPUnavailableImageStore>();
}

OVKFeatureDataStore_Vorn& PUPConfigurationManager::featureDataStore() const {
    return stores_.featureDataStore ? *stores_.featureDataStore : OVKFeatureDataStore_Vorn::sharedDataStore();
}

PUPCloudConfiguration& PUPConfigurationManager::cloudConfiguration() const {
    return stores_.cloudConfiguration ? *stores_.cloudConfiguration : PUPCloudConfiguration::sharedConfiguration();
}

void PUPConfigurationManager::reevaluate() { updateEffectiveConfiguration(); }

// MARK: - Profile and auxiliary users

std::optional<vorn::Dictionary> PUPConfigurationManager::profileConfiguration() const {
    auto value = systemStore()->pup_plistObjectForKey(kProfileKey);
    if (!value || !value->asDictionary()) return std::nullopt;
    return *value->asDictionary();
}

bool PUPConfigurationManager::setProfileConfiguration(const std::optional<vorn::Dictionary>& profile) {
    bool written = systemStore()->pup_setPlistObject(optionalValue(profile), kProfileKey);
    // Clearing a profile that is already clear is no failure.
    if (!profile && !written) written = !systemStore()->pup_plistObjectForKey(kProfileKey);
    setAuxiliaryUsers(std::nullopt);
    setAuxiliaryEnrolledGroupsByUserIdentifier(std::nullopt);
    reevaluate();
    return written;
}

std::optional<vorn::Dictionary> PUPConfigurationManager::effectiveManagedConfiguration() const {
    vorn::Dictionary effective = profileConfiguration().value_or(vorn::Dictionary{});
    auto auxiliary = auxiliaryUsersByIdentifier();
    if (!auxiliary.empty()) {
        vorn::Array users;
        if (const auto* profileUsers = effective.array(kOVKEDUUsersKey)) users = *profileUsers;
        for (const auto& [identifier, user] : auxiliary)
            if (user.asDictionary()) users.push_back(user);
        effective.set(kOVKEDUUsersKey, vorn::Value(std::move(users)));
    }
    if (effective.empty()) return std::nullopt;
    return effective;
}

vorn::Dictionary PUPConfigurationManager::auxiliaryUsersByIdentifier() const {
    return dictionaryOrEmpty(systemStore()->pup_plistObjectForKey(kAuxiliaryUsersKey));
}

bool PUPConfigurationManager::setAuxiliaryUsers(const std::optional<vorn::Dictionary>& usersByIdentifier) {
    return systemStore()->pup_setPlistObject(optionalValue(usersByIdentifier), kAuxiliaryUsersKey);
}

vorn::Dictionary PUPConfigurationManager::auxiliaryEnrolledGroupsByUserIdentifier() const {
    return dictionaryOrEmpty(systemStore()->pup_plistObjectForKey(kAuxiliaryEnrollmentKey));
}

bool PUPConfigurationManager::setAuxiliaryEnrolledGroupsByUserIdentifier(const std::optional<vorn::Dictionary>& groupsByUser) {
    return systemStore()->pup_setPlistObject(optionalValue(groupsByUser), kAuxiliaryEnrollmentKey);
}

std::optional<vorn::Dictionary> PUPConfigurationManager::userDictionaryWithIdentifier(const std::string& userIdentifier) const {
    auto effective = effectiveManagedConfiguration();
    if (!effective) return std::nullopt;
    if (const auto* users = effective->array(kOVKEDUUsersKey))
        for (const auto& user : *users)
            if (user.asDictionary() && user.asDictionary()->string(kOVKEDUUserIdentifierKey) == userIdentifier)
                return *user.asDictionary();
    return std::nullopt;
}

bool PUPConfigurationManager::upsertUserDictionary(const vorn::Dictionary& user) {
    auto identifier = user.string(kOVKEDUUserIdentifierKey);
    if (!identifier) return false;
    if (auto profile = profileConfiguration())
        if (const auto* users = profile->array(kOVKEDUUsersKey))
            for (const auto& listed : *users)
                if (listed.asDictionary() && listed.asDictionary()->string(kOVKEDUUserIdentifierKey) == identifier)
                    return false;
    auto auxiliary = auxiliaryUsersByIdentifier();
    auxiliary.set(*identifier, vorn::Value(user));
    setAuxiliaryUsers(auxiliary);
    return true;
}

void PUPConfigurationManager::addEnrolledControlGroupIdentifiers(const std::set<RKMControlGroupIdentifier>& groups,
                                                                 const std::string& userIdentifier) {
    auto table = auxiliaryEnrolledGroupsByUserIdentifier();
    std::set<std::string> merged;
    if (const auto* stored = table.array(userIdentifier))
        for (const auto& group : *stored)
            if (auto text = group.asString()) merged.insert(*text);
    for (const auto& group : groups)
        if (auto text = group.stringValue(); !text.empty()) merged.insert(text);
    vorn::Array array;
    for (const auto& text : merged) array.push_back(vorn::Value(text));
    table.set(userIdentifier, vorn::Value(std::move(array)));
    setAuxiliaryEnrolledGroupsByUserIdentifier(table);
}

std::optional<std::string> PUPConfigurationManager::groupNameWithBeaconID(std::int64_t beaconID) const {
    auto effective = effectiveManagedConfiguration();
    if (!effective) return std::nullopt;
    if (const auto* groups = effective->array(kOVKEDUGroupsKey))
        for (const auto& group : *groups)
            if (group.asDictionary() && group.asDictionary()->number(kOVKEDUGroupBeaconIDKey) == beaconID)
                return group.asDictionary()->string(kOVKEDUGroupNameKey).value_or("");
    return std::nullopt;
}

// MARK: - Course metadata

vorn::Dictionary PUPConfigurationManager::profileConfigurationMetadata() const {
    return dictionaryOrEmpty(userStore()->pup_plistObjectForKey(kMetadataKey));
}

bool PUPConfigurationManager::setProfileConfigurationMetadata(const vorn::Dictionary& metadata,
                                                              bool updateEffectiveConfiguration) {
    const bool written = userStore()->pup_setPlistObject(vorn::Value(metadata), kMetadataKey);
    if (updateEffectiveConfiguration) reevaluate();
    return written;
}

std::optional<vorn::Dictionary> PUPConfigurationManager::profileCourseConfigurationMetadataForCourseIdentifier(
    const RKMControlGroupIdentifier& course) const {
    auto table = profileConfigurationMetadata();
    if (const auto* entry = table.dictionary(course.stringValue())) return *entry;
    return std::nullopt;
}

bool PUPConfigurationManager::setProfileCourseConfigurationMetadata(const vorn::Dictionary& metadata,
                                                                    const RKMControlGroupIdentifier& course) {
    auto table = profileConfigurationMetadata();
    vorn::Dictionary entry;
    if (const auto* old = table.dictionary(course.stringValue())) entry = *old;
    for (const auto& [key, value] : metadata) entry.set(key, value);
    table.set(course.stringValue(), vorn::Value(std::move(entry)));
    return setProfileConfigurationMetadata(table, true);
}

// MARK: - Ad-hoc configuration

vorn::Dictionary PUPConfigurationManager::storedAdHocConfiguration() const {
    return *readStamped(kAdHocConfigurationKey, adHocConfigurationRead_, [](vorn::Dictionary d) { return d; });
}

bool PUPConfigurationManager::storeAdHocConfiguration(const vorn::Dictionary& configuration) {
    adHocConfigurationRead_ = {};
    return userStore()->pup_setPlistObject(vorn::Value(configuration), kAdHocConfigurationKey);
}

bool PUPConfigurationManager::writeAdHocConfiguration(const vorn::Dictionary& configuration) {
    const vorn::Dictionary stored = storedAdHocConfiguration();
    vorn::Dictionary written = configuration;
    written.erase(kOVKAdHocConfigurationAutoAssistModifiableKey);
    written.erase(kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey);
    auto keepStored = [&](const char* key) {
        if (const auto* value = stored.find(key))
            written.set(key, *value);
        else
            written.erase(key);
    };
    // While auto-assist is forced on, the reported YES is not the student's choice.
    if (isAutomaticallyJoinClassesForcedOn() && written.boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey))
        keepStored(kOVKAdHocConfigurationAutoAssistEnabledKey);
    // Where the regime reports no default information, an absent or empty one only echoes that.
    if (isManaged() || isRSV()) {
        const auto* given = written.dictionary(kOVKAdHocConfigurationDefaultStudentInformationKey);
        if (!given || given->empty()) keepStored(kOVKAdHocConfigurationDefaultStudentInformationKey);
    }
    return storeAdHocConfiguration(written);
}

vorn::Dictionary PUPConfigurationManager::adHocDefaultStudentInformation() const {
    if (isManaged() || isRSV()) return {};
    auto stored = storedAdHocConfiguration();
    if (const auto* information = stored.dictionary(kOVKAdHocConfigurationDefaultStudentInformationKey)) return *information;
    return {};
}

bool PUPConfigurationManager::adHocConfigAllowsAutomaticallyJoinClasses() const {
    // Asked on every request: the kept read is looked at, not copied.
    return readStamped(kAdHocConfigurationKey, adHocConfigurationRead_, [](vorn::Dictionary d) { return d; })
        ->boolValue(kOVKAdHocConfigurationAutoAssistEnabledKey);
}

bool PUPConfigurationManager::isAutomaticallyJoinClassesForcedOn() const {
    if (isManaged()) return true;
    const bool forced = featureDataStore().isOrvelleAutomaticClassJoiningForced();
    if (isRSV()) return forced || cloudConfiguration().isSupervised();
    return forced;
}

bool PUPConfigurationManager::automaticallyJoinClasses() const {
    return adHocConfigAllowsAutomaticallyJoinClasses() || isAutomaticallyJoinClassesForcedOn();
}

bool PUPConfigurationManager::requestPermissionToLeaveClasses() const {
    if (configurationType() != 2) return false;
    return featureDataStore().boolRestrictionForFeature(kRequestPermissionToLeaveClassesForced) == OVKFeatureBoolTypeYes;
}

vorn::Dictionary PUPConfigurationManager::adHocConfiguration() const {
    vorn::Dictionary reported = storedAdHocConfiguration();
    if (isManaged() || isRSV()) {
        auto information = adHocDefaultStudentInformation();
        if (information.empty())
            reported.erase(kOVKAdHocConfigurationDefaultStudentInformationKey);
        else
            reported.set(kOVKAdHocConfigurationDefaultStudentInformationKey, vorn::Value(std::move(information)));
    }
    reported.set(kOVKAdHocConfigurationAutoAssistEnabledKey, vorn::Value(automaticallyJoinClasses()));
    reported.set(kOVKAdHocConfigurationAutoAssistModifiableKey,
                 vorn::Value(std::int64_t(isAutomaticallyJoinClassesForcedOn() ? 0 : 1)));
    reported.set(kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey,
                 vorn::Value(requestPermissionToLeaveClasses()));
    return reported;
}

bool PUPConfigurationManager::setAdHocConfiguration(const vorn::Dictionary& configuration) {
    const bool written = writeAdHocConfiguration(configuration);
    if (written) reevaluate();
    return written;
}

void PUPConfigurationManager::disableAdHocIfNeeded() {
    auto reported = adHocConfiguration();
    if (!reported.boolValue(kOVKAdHocConfigurationEnabledKey)) return;
    if (!sharedAdHocEnrollmentRecordDictionaries()->empty()) return;
    reported.set(kOVKAdHocConfigurationEnabledKey, vorn::Value(false));
    configurationLog().info("Disabling adhoc because user has no adhoc enrollment records");
    writeAdHocConfiguration(reported);
}

void PUPConfigurationManager::setActiveUserIdentifier(std::optional<std::string> identifier) {
    activeUserIdentifier_ = std::move(identifier);
    reevaluate();
}

// MARK: - Ad-hoc enrollment records

vorn::Dictionary PUPConfigurationManager::adHocEnrollmentRecordDictionariesByGroupIdentifier() const {
    return *sharedAdHocEnrollmentRecordDictionaries();
}

std::shared_ptr<const vorn::Dictionary> PUPConfigurationManager::readStamped(
    const char* key, StampedRead& slot, const std::function<vorn::Dictionary(vorn::Dictionary)>& make) const {
    const auto store = userStore();
    // The stamp is taken before the read: a file replaced in between is read
    // again next time, never kept under the new file's stamp.
    auto stamp = store->pup_versionStampForKey(key);
    if (stamp && slot.value && slot.stamp == *stamp) return slot.value;
    auto value = std::make_shared<const vorn::Dictionary>(make(dictionaryOrEmpty(store->pup_plistObjectForKey(key))));
    slot = stamp ? StampedRead{std::move(*stamp), value} : StampedRead{};
    return value;
}

std::shared_ptr<const vorn::Dictionary> PUPConfigurationManager::sharedAdHocEnrollmentRecordDictionaries() const {
    return readStamped(kAdHocRecordsKey, recordsRead_, [](vorn::Dictionary stored) {
        vorn::Dictionary records;
        for (const auto& [fileKey, value] : stored) {
            const auto* record = value.asDictionary();
            if (!record) continue;
            auto group = record->string(kRecordGroupIdentifierKey);
            if (!group || group->empty()) continue;
            records.set(*group, std::move(*stored.find(fileKey)));  // read once, not copied
        }
        return records;
    });
}

bool PUPConfigurationManager::setAdHocEnrollmentRecordDictionariesByGroupIdentifier(const vorn::Dictionary& recordsByGroup) {
    auto removeImage = [this](const std::string& identifier, const char* format) {
        if (identifier.empty()) return;
        if (!isImageIdentifier(identifier)) {
            configurationLog().error(format, identifier, std::string("not an image identifier"));
            return;
        }
        if (auto removed = imageStore()->removeDataForKey(identifier); !removed)
            configurationLog().error(format, identifier, removed.error().description());
    };
    // The images go only once the new table is stored: a failed write keeps the old table, and its images.
    const auto previous = sharedAdHocEnrollmentRecordDictionaries();
    recordsRead_ = {};  // read again after a write, also after a failed one
    if (!userStore()->pup_setPlistObject(vorn::Value(recordsByGroup), kAdHocRecordsKey)) return false;
    for (const auto& [group, oldValue] : *previous) {
        const vorn::Dictionary& oldRecord = *oldValue.asDictionary();
        const vorn::Value* newValue = recordsByGroup.find(group);
        const vorn::Dictionary* newRecord = newValue ? newValue->asDictionary() : nullptr;

        const std::string oldStudentImage = imageIdentifierOfUser(oldRecord.find(kRecordGroupUserKey));
        const std::string newStudentImage = newRecord ? imageIdentifierOfUser(newRecord->find(kRecordGroupUserKey)) : "";
        if (oldStudentImage != newStudentImage)
            removeImage(oldStudentImage,
                        "Failed to remove student image for enrollment record. Image identifier %{public}@. Error: %{public}@");

        const vorn::Dictionary* oldInstructors = oldRecord.dictionary(kRecordInstructorsKey);
        const vorn::Dictionary* newInstructors = newRecord ? newRecord->dictionary(kRecordInstructorsKey) : nullptr;
        if (!oldInstructors) continue;
        for (const auto& [user, instructor] : *oldInstructors) {
            const std::string oldImage = imageIdentifierOfUser(&instructor);
            const std::string newImage = newInstructors ? imageIdentifierOfUser(newInstructors->find(user)) : "";
            if (oldImage != newImage)
                removeImage(oldImage,
                            "Failed to remove instructor image for enrollment record. Image identifier %{public}@. Error: "
                            "%{public}@");
        }
    }
    return true;
}

void PUPConfigurationManager::removeRetiredData() {
    if (auto library = StudentAdditions::pupildLibraryURL()) {
        if (auto removed = vorn::removeItem(*library + "/CloudStorage"); !removed)
            configurationLog().error("Failed to delete old cloud directory: %{public}@", removed.error().description());
    }
    if (auto defaults = vorn::UserDefaults::standardUserDefaults()) defaults->removeObjectForKey("PUPPreviouslyCloudEnrolled");
}
