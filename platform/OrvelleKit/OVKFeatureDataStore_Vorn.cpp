#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Settings");
    return logger;
}

vorn::Dictionary dictionaryAt(const vorn::Dictionary& d, std::string_view key) {
    const vorn::Dictionary* inner = d.dictionary(key);
    return inner ? *inner : vorn::Dictionary();
}

std::int64_t validBoolType(std::int64_t type) {
    return type == OVKFeatureBoolTypeYes || type == OVKFeatureBoolTypeNo ? type : OVKFeatureBoolTypeUnset;
}

}  // namespace

OVKFeatureDataStore_Vorn& OVKFeatureDataStore_Vorn::sharedDataStore() {
    static OVKFeatureDataStore_Vorn store(vorn::VornRoot::systemFolder() + "/Library/OrvelleKit");
    return store;
}

OVKFeatureDataStore_Vorn::OVKFeatureDataStore_Vorn(std::string folder) : folder_(std::move(folder)) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

std::string OVKFeatureDataStore_Vorn::settingsPath() const { return folder_ + "/FeatureSettings.plist"; }
std::string OVKFeatureDataStore_Vorn::restrictionsPath() const { return folder_ + "/Restrictions.plist"; }

void OVKFeatureDataStore_Vorn::loadLocked() {
    auto read = [this](const std::string& path) -> vorn::Dictionary {
        if (!vorn::fileExists(path)) return {};
        auto value = vorn::readPropertyListFile(path);
        if (!value || !value->asDictionary()) {
            lastError_ = value ? vorn::posixError(EINVAL, path) : value.error();
            log().error("Could not read %{public}@: %{public}@", path, lastError_->description());
            return {};
        }
        return *value->asDictionary();
    };
    settings_ = read(settingsPath());
    restrictions_ = read(restrictionsPath());
}

void OVKFeatureDataStore_Vorn::storeSettingsLocked() {
    auto folder = vorn::VornRoot::ensureFolder(folder_, 0755);
    auto written = folder ? vorn::writePropertyListFile(settingsPath(), vorn::Value(settings_)) : folder;
    if (!written) {
        lastError_ = written.error();
        log().error("Could not write feature settings: %{public}@", written.error().description());
    }
}

std::int64_t OVKFeatureDataStore_Vorn::restrictionLocked(const std::string& feature) const {
    const vorn::Dictionary* features = restrictions_.dictionary("Features");
    return features ? validBoolType(features->integer(feature)) : OVKFeatureBoolTypeUnset;
}

std::int64_t OVKFeatureDataStore_Vorn::storedLocked(const std::string& setting,
                                                    const std::optional<std::string>& configurationUUID,
                                                    bool* outAsk) const {
    const vorn::Dictionary* entry = nullptr;
    if (configurationUUID) {
        if (const vorn::Dictionary* scoped = settings_.dictionary("Scoped"))
            if (const vorn::Dictionary* byName = scoped->dictionary(*configurationUUID)) entry = byName->dictionary(setting);
    }
    if (!entry) {
        if (const vorn::Dictionary* unscoped = settings_.dictionary("Unscoped")) entry = unscoped->dictionary(setting);
    }
    if (!entry) return OVKFeatureBoolTypeUnset;
    if (outAsk) *outAsk = entry->boolValue("Ask");
    return validBoolType(entry->integer("Bool"));
}

std::int64_t OVKFeatureDataStore_Vorn::boolRestrictionForFeature(const std::string& feature) const {
    std::lock_guard lock(mutex_);
    return restrictionLocked(feature);
}

std::int64_t OVKFeatureDataStore_Vorn::effectiveBoolValueForSetting(const std::string& setting, bool* outAsk) const {
    return effectiveValueForSetting(setting, std::nullopt, outAsk);
}

std::int64_t OVKFeatureDataStore_Vorn::effectiveValueForSetting(const std::string& setting,
                                                                const std::optional<std::string>& configurationUUID,
                                                                bool* outAsk) const {
    std::lock_guard lock(mutex_);
    if (outAsk) *outAsk = false;
    if (auto restricted = restrictionLocked(setting); restricted != OVKFeatureBoolTypeUnset) return restricted;
    return storedLocked(setting, configurationUUID, outAsk);
}

void OVKFeatureDataStore_Vorn::setBoolValue(bool value, bool ask, const std::string& setting,
                                            const std::optional<std::string>& configurationUUID) {
    std::lock_guard lock(mutex_);
    vorn::Dictionary entry = {{"Bool", value ? OVKFeatureBoolTypeYes : OVKFeatureBoolTypeNo}, {"Ask", ask}};
    if (configurationUUID) {
        vorn::Dictionary scoped = dictionaryAt(settings_, "Scoped");
        vorn::Dictionary byName = dictionaryAt(scoped, *configurationUUID);
        byName.set(setting, entry);
        scoped.set(*configurationUUID, byName);
        settings_.set("Scoped", scoped);
    } else {
        vorn::Dictionary unscoped = dictionaryAt(settings_, "Unscoped");
        unscoped.set(setting, entry);
        settings_.set("Unscoped", unscoped);
    }
    storeSettingsLocked();
}

vorn::Expected<void> OVKFeatureDataStore_Vorn::setRestrictions(const vorn::Dictionary& restrictions) {
    {
        std::lock_guard lock(mutex_);
        if (auto folder = vorn::VornRoot::ensureFolder(folder_, 0755); !folder) return folder;
        if (auto written = vorn::writePropertyListFile(restrictionsPath(), vorn::Value(restrictions)); !written)
            return written;
        restrictions_ = restrictions;
    }
    notifyObservers();
    return {};
}

void OVKFeatureDataStore_Vorn::reload() {
    bool changed;
    {
        std::lock_guard lock(mutex_);
        vorn::Dictionary before = restrictions_;
        loadLocked();
        changed = !(before == restrictions_);
    }
    if (changed) notifyObservers();
}

bool OVKFeatureDataStore_Vorn::isOrvelleAutomaticClassJoiningForced() const {
    std::lock_guard lock(mutex_);
    const vorn::Dictionary* flags = restrictions_.dictionary("Flags");
    return flags && flags->boolValue(OVKFlagOrvelleAutomaticClassJoiningForced);
}

bool OVKFeatureDataStore_Vorn::isOrvelleUnpromptedScreenObservationForced() const {
    std::lock_guard lock(mutex_);
    const vorn::Dictionary* flags = restrictions_.dictionary("Flags");
    return flags && flags->boolValue(OVKFlagOrvelleUnpromptedScreenObservationForced);
}

void OVKFeatureDataStore_Vorn::setOrvelleStudentRoleEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    vorn::Dictionary roles = dictionaryAt(settings_, "Roles");
    if (roles.boolValue("Student") == enabled && roles.contains("Student")) return;
    roles.set("Student", enabled);
    settings_.set("Roles", roles);
    storeSettingsLocked();
}

void OVKFeatureDataStore_Vorn::setOrvelleInstructorRoleEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    vorn::Dictionary roles = dictionaryAt(settings_, "Roles");
    if (roles.boolValue("Instructor") == enabled && roles.contains("Instructor")) return;
    roles.set("Instructor", enabled);
    settings_.set("Roles", roles);
    storeSettingsLocked();
}

bool OVKFeatureDataStore_Vorn::isOrvelleStudentRoleEnabled() const {
    std::lock_guard lock(mutex_);
    return dictionaryAt(settings_, "Roles").boolValue("Student");
}

bool OVKFeatureDataStore_Vorn::isOrvelleInstructorRoleEnabled() const {
    std::lock_guard lock(mutex_);
    return dictionaryAt(settings_, "Roles").boolValue("Instructor");
}

void OVKFeatureDataStore_Vorn::addRestrictionsObserver(std::weak_ptr<OVKRestrictionsObserver> observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

void OVKFeatureDataStore_Vorn::removeRestrictionsObserver(const std::shared_ptr<OVKRestrictionsObserver>& observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong == observer;
    });
}

void OVKFeatureDataStore_Vorn::notifyObservers() {
    std::vector<std::shared_ptr<OVKRestrictionsObserver>> live;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : observers_)
            if (auto strong = weak.lock()) live.push_back(std::move(strong));
    }
    for (const auto& observer : live) observer->restrictionsDidChange();
}

std::optional<vorn::Error> OVKFeatureDataStore_Vorn::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}
