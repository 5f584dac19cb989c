#include "ManagedConfiguration/MCProfileConnection.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace vorn {

namespace {
const Logger& mcLog() {
    static const Logger log("com.quorvin.managedconfiguration", "ProfileConnection");
    return log;
}
constexpr const char* kSupervisedKey = "Supervised";
constexpr const char* kSharedDeviceKey = "SharedDevice";
constexpr const char* kPasscodeSetKey = "PasscodeSet";
constexpr const char* kTemporarySessionKey = "SharedDeviceTemporarySessionAllowed";
constexpr const char* kGracePeriodKey = "PasscodeLockGracePeriod";

// The file's other keys stay when one is written.
Dictionary storedState(const std::string& file) {
    if (file.empty() || !fileExists(file)) return {};
    auto value = readPropertyListFile(file);
    return value && value->asDictionary() ? *value->asDictionary() : Dictionary();
}
constexpr const char* kMDMIdentityKey = "MDMIdentityPersistentID";
}  // namespace

std::string MCProfileConnection::defaultStateFile() {
    auto path = VornRoot::systemPath("/Library/ManagedConfiguration/DeviceState.plist");
    return path ? *path : std::string();
}

MCProfileConnection& MCProfileConnection::sharedConnection() {
    static MCProfileConnection connection(defaultStateFile());
    return connection;
}

void MCProfileConnection::resetSharedConnection() {
    auto& connection = sharedConnection();
    std::lock_guard lock(connection.mutex_);
    connection.stateFile_ = defaultStateFile();
    connection.footnoteOverride_.reset();
    connection.readLocked();
}

MCProfileConnection::MCProfileConnection(std::string stateFile) : stateFile_(std::move(stateFile)) {
    std::lock_guard lock(mutex_);
    readLocked();
}

void MCProfileConnection::readLocked() {
    supervised_ = sharedDevice_ = false;
    mdmIdentityPersistentID_.reset();
    if (stateFile_.empty() || !fileExists(stateFile_)) return;
    auto value = readPropertyListFile(stateFile_);
    if (!value || !value->asDictionary()) {
        mcLog().error("Ignoring unreadable device state %{public}@", stateFile_);
        return;
    }
    supervised_ = value->asDictionary()->boolValue(kSupervisedKey);
    sharedDevice_ = value->asDictionary()->boolValue(kSharedDeviceKey);
    if (auto reference = value->asDictionary()->data(kMDMIdentityKey)) mdmIdentityPersistentID_ = *reference;
}

// The file's other keys (passcode, guest session) stay when one of ours is written.
Dictionary MCProfileConnection::stateLocked() const {
    Dictionary state = storedState(stateFile_);
    state.set(kSupervisedKey, supervised_);
    state.set(kSharedDeviceKey, sharedDevice_);
    if (mdmIdentityPersistentID_) state.set(kMDMIdentityKey, *mdmIdentityPersistentID_);
    else state.erase(kMDMIdentityKey);
    return state;
}

Expected<void> MCProfileConnection::writeLocked(const Dictionary& state) {
    if (stateFile_.empty()) return makeUnexpected(posixError(ENOENT, "DeviceState.plist"));
    auto folder = stateFile_.substr(0, stateFile_.rfind('/'));
    if (auto made = createDirectory(folder, 0755); !made) return made;
    return writePropertyListFile(stateFile_, Value(state));
}

std::optional<Data> MCProfileConnection::mdmIdentityPersistentID() const {
    std::lock_guard lock(mutex_);
    return mdmIdentityPersistentID_;
}

Expected<void> MCProfileConnection::setMDMIdentityPersistentID(std::optional<Data> reference) {
    std::lock_guard lock(mutex_);
    auto previous = mdmIdentityPersistentID_;
    mdmIdentityPersistentID_ = reference;
    auto written = writeLocked(stateLocked());
    if (!written) mdmIdentityPersistentID_ = previous;
    return written;
}

bool MCProfileConnection::isSupervised() const {
    std::lock_guard lock(mutex_);
    return supervised_;
}

bool MCProfileConnection::isSharedDevice() const {
    std::lock_guard lock(mutex_);
    return sharedDevice_;
}

Expected<void> MCProfileConnection::setSupervised(bool supervised) { return setValue(kSupervisedKey, supervised); }
Expected<void> MCProfileConnection::setSharedDevice(bool shared) { return setValue(kSharedDeviceKey, shared); }

Expected<void> MCProfileConnection::setValue(const char* key, bool value) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        bool& field = std::string_view(key) == kSupervisedKey ? supervised_ : sharedDevice_;
        Dictionary state = stateLocked();
        state.set(key, value);
        if (auto written = writeLocked(state); !written) return written;
        changed = field != value;
        field = value;
    }
    if (changed) {
        NotificationCenter::defaultCenter().post(MCCloudConfigurationDidChangeNotification, this);
        NotificationCenter::defaultCenter().post(MCEffectiveSettingsChangedNotification, this);
    }
    return {};
}

bool MCProfileConnection::isSharedDeviceTemporarySessionAllowed() const {
    std::lock_guard lock(mutex_);
    return storedState(stateFile_).boolValue(kTemporarySessionKey);
}

Expected<void> MCProfileConnection::setSharedDeviceTemporarySessionAllowed(bool allowed) {
    {
        std::lock_guard lock(mutex_);
        if (stateFile_.empty()) return makeUnexpected(posixError(ENOENT, "DeviceState.plist"));
        Dictionary state = storedState(stateFile_);
        if (state.boolValue(kTemporarySessionKey) == allowed && state.contains(kTemporarySessionKey)) return {};
        state.set(kTemporarySessionKey, allowed);
        if (auto written = writeLocked(state); !written) return written;
    }
    NotificationCenter::defaultCenter().post(MCEffectiveSettingsChangedNotification, this);
    return {};
}

bool MCProfileConnection::isPasscodeSet() const {
    std::lock_guard lock(mutex_);
    return storedState(stateFile_).boolValue(kPasscodeSetKey);
}

Expected<void> MCProfileConnection::setPasscodeSet(bool set) {
    std::lock_guard lock(mutex_);
    if (stateFile_.empty()) return makeUnexpected(posixError(ENOENT, "DeviceState.plist"));
    Dictionary state = storedState(stateFile_);
    state.set(kPasscodeSetKey, set);
    return writeLocked(state);
}

std::uint64_t MCProfileConnection::passcodeLockGracePeriod() const {
    std::lock_guard lock(mutex_);
    const Dictionary state = storedState(stateFile_);  // kept: find() points into it
    const Value* value = state.find(kGracePeriodKey);
    const auto* seconds = value ? value->asInteger() : nullptr;
    return seconds && *seconds > 0 ? static_cast<std::uint64_t>(*seconds) : 0;
}

Expected<void> MCProfileConnection::setPasscodeLockGracePeriod(std::uint64_t seconds) {
    std::lock_guard lock(mutex_);
    if (stateFile_.empty()) return makeUnexpected(posixError(ENOENT, "DeviceState.plist"));
    Dictionary state = storedState(stateFile_);
    state.set(kGracePeriodKey, static_cast<std::int64_t>(std::min<std::uint64_t>(seconds, INT64_MAX)));
    return writeLocked(state);
}

std::optional<std::string> MCProfileConnection::stringValue(const char* key) const {
    std::lock_guard lock(mutex_);
    const Dictionary state = storedState(stateFile_);
    const Value* value = state.find(key);
    const auto* text = value ? value->asString() : nullptr;
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

Expected<void> MCProfileConnection::setStringValue(const char* key, const std::optional<std::string>& value) {
    {
        std::lock_guard lock(mutex_);
        if (stateFile_.empty()) return makeUnexpected(posixError(ENOENT, "DeviceState.plist"));
        Dictionary state = storedState(stateFile_);
        const Value* stored = state.find(key);
        const auto* old = stored ? stored->asString() : nullptr;
        if ((old && value && *old == *value) || (!old && !value)) return {};
        if (value) state.set(key, *value);
        else state.erase(key);
        if (auto written = writeLocked(state); !written) return written;
    }
    NotificationCenter::defaultCenter().post(MCProfileListChangedNotification, this);
    return {};
}

std::optional<std::string> MCProfileConnection::organizationName() const { return stringValue("OrganizationName"); }
std::optional<std::string> MCProfileConnection::lockScreenFootnote() const {
    if (auto fake = overriddenValue(true)) return fake->empty() ? std::nullopt : fake;
    return stringValue("LockScreenFootnote");
}

std::optional<std::string> MCProfileConnection::assetTag() const {
    if (auto fake = overriddenValue(false)) return fake->empty() ? std::nullopt : fake;
    return stringValue("AssetTag");
}

void MCProfileConnection::setFootnoteAndAssetTagOverride(std::optional<std::pair<std::string, std::string>> values) {
    std::lock_guard lock(mutex_);
    footnoteOverride_ = std::move(values);
}

std::optional<std::string> MCProfileConnection::overriddenValue(bool footnote) const {
    std::lock_guard lock(mutex_);
    if (!footnoteOverride_) return std::nullopt;
    return footnote ? footnoteOverride_->first : footnoteOverride_->second;
}
Expected<void> MCProfileConnection::setOrganizationName(const std::optional<std::string>& name) {
    return setStringValue("OrganizationName", name);
}
Expected<void> MCProfileConnection::setLockScreenFootnote(const std::optional<std::string>& footnote) {
    return setStringValue("LockScreenFootnote", footnote);
}
Expected<void> MCProfileConnection::setAssetTag(const std::optional<std::string>& tag) { return setStringValue("AssetTag", tag); }

void MCProfileConnection::reload() {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        const bool supervised = supervised_, shared = sharedDevice_;
        readLocked();
        changed = supervised != supervised_ || shared != sharedDevice_;
    }
    if (changed) NotificationCenter::defaultCenter().post(MCCloudConfigurationDidChangeNotification, this);
    // Another process may have changed any setting: the observers read again.
    NotificationCenter::defaultCenter().post(MCEffectiveSettingsChangedNotification, this);
}

namespace {
Expected<std::string> clientRestrictionsFile() { return VornRoot::systemPath("/Library/ManagedConfiguration/ClientRestrictions.plist"); }
std::mutex& clientRestrictionsMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

Dictionary MCProfileConnection::clientRestrictions() {
    auto file = clientRestrictionsFile();
    return file ? storedState(*file) : Dictionary();
}

Expected<bool> MCProfileConnection::applyRestrictionDictionary(const std::optional<Dictionary>& restrictions,
                                                               const std::optional<Array>& appsAndOptions,
                                                               const std::string& clientType, const std::string& clientUUID) {
    if (clientUUID.empty() || clientType.empty())
        return makeUnexpected(Error(kVornFoundationErrorDomain, 22, {{kLocalizedDescriptionKey, "A restriction client needs a type and an identifier"}}));
    auto file = clientRestrictionsFile();
    if (!file) return makeUnexpected(file.error());
    std::lock_guard lock(clientRestrictionsMutex());
    Dictionary all = storedState(*file);
    const Value* before = all.find(clientUUID);
    std::optional<Value> entry;
    if ((restrictions && !restrictions->empty()) || (appsAndOptions && !appsAndOptions->empty())) {
        Dictionary d{{"ClientType", clientType}};
        if (restrictions) d.set("Restrictions", *restrictions);
        if (appsAndOptions) d.set("AppsAndOptions", *appsAndOptions);
        entry = Value(std::move(d));
    }
    const bool changed = entry ? (!before || *before != *entry) : before != nullptr;
    if (!changed) return false;
    if (entry) all.set(clientUUID, *entry);
    else all.erase(clientUUID);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(*file).parent_path(), ignored);
    if (auto written = writePropertyListFile(*file, Value(all)); !written) return makeUnexpected(written.error());
    mcLog().info("Restriction client %{public}@ %{public}s its restrictions", clientUUID, entry ? "set" : "cleared");
    return true;
}

std::optional<std::string> MCProfileConnection::singleAppLockBundleIdentifier() {
    for (const auto& [uuid, value] : clientRestrictions()) {
        const Dictionary* entry = value.asDictionary();
        const Dictionary* restrictions = entry ? entry->dictionary("Restrictions") : nullptr;
        const Dictionary* intersection = restrictions ? restrictions->dictionary(KWIntersectionKey) : nullptr;
        const Dictionary* feature = intersection ? intersection->dictionary(KWFeatureAppLockBundleIDs) : nullptr;
        const Array* apps = feature ? feature->array(KWIntersectionValuesKey) : nullptr;
        if (apps && apps->size() == 1 && apps->front().asString()) return *apps->front().asString();
    }
    return std::nullopt;
}

}  // namespace vorn
