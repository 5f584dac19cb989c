// The process-wide feature data store: the student's feature settings, kept in
// <root>/system/Library/OrvelleKit/FeatureSettings.plist, and the managed
// configuration's restrictions, read from
// <root>/system/Library/OrvelleKit/Restrictions.plist ({"Features": {name: bool type},
// "Flags": {name: bool}}) or set by the managed-configuration side.
//
//   auto& store = OVKFeatureDataStore_Vorn::sharedDataStore();
//   store.setBoolValue(true, /*ask=*/true, "ScreenObservation", std::nullopt);
//   bool ask = false;
//   auto type = store.effectiveValueForSetting("ScreenObservation", groupString, &ask);
//   store.addRestrictionsObserver(weak_from_this());
//
// Thread-safe. Observers are held weakly and called outside the store's lock.
#pragma once

#include "OrvelleKit/OVKFeatureDataStoreProtocol.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <mutex>
#include <string>
#include <vector>

inline constexpr const char* OVKFlagOrvelleAutomaticClassJoiningForced = "OrvelleAutomaticClassJoiningForced";
inline constexpr const char* OVKFlagOrvelleUnpromptedScreenObservationForced = "OrvelleUnpromptedScreenObservationForced";

class OVKFeatureDataStore_Vorn : public OVKFeatureDataStoreProtocol {
public:
    static OVKFeatureDataStore_Vorn& sharedDataStore();
    // A store over the given folder (tests; the shared one uses the root's).
    explicit OVKFeatureDataStore_Vorn(std::string folder);

    std::int64_t boolRestrictionForFeature(const std::string& feature) const override;
    std::int64_t effectiveBoolValueForSetting(const std::string& setting, bool* outAsk) const override;
    std::int64_t effectiveValueForSetting(const std::string& setting, const std::optional<std::string>& configurationUUID,
                                          bool* outAsk) const override;
    void setBoolValue(bool value, bool ask, const std::string& setting,
                      const std::optional<std::string>& configurationUUID) override;

    // The managed side: replaces every restriction, writes them, tells the observers.
    vorn::Expected<void> setRestrictions(const vorn::Dictionary& restrictions);
    // Re-reads both files (another process may have changed them); observers hear of changed restrictions.
    void reload();

    bool isOrvelleAutomaticClassJoiningForced() const;
    bool isOrvelleUnpromptedScreenObservationForced() const;
    void setOrvelleStudentRoleEnabled(bool enabled);
    void setOrvelleInstructorRoleEnabled(bool enabled);
    bool isOrvelleStudentRoleEnabled() const;
    bool isOrvelleInstructorRoleEnabled() const;

    void addRestrictionsObserver(std::weak_ptr<OVKRestrictionsObserver> observer);
    void removeRestrictionsObserver(const std::shared_ptr<OVKRestrictionsObserver>& observer);

    // The last failure to read or write a file, if any.
    std::optional<vorn::Error> lastError() const;

private:
    std::string settingsPath() const;
    std::string restrictionsPath() const;
    void loadLocked();
    void storeSettingsLocked();
    void notifyObservers();
    std::int64_t restrictionLocked(const std::string& feature) const;
    std::int64_t storedLocked(const std::string& setting, const std::optional<std::string>& configurationUUID,
                              bool* outAsk) const;

    std::string folder_;
    mutable std::mutex mutex_;
    vorn::Dictionary settings_;      // {"Unscoped": {name: {"Bool", "Ask"}}, "Scoped": {uuid: {name: ...}}, "Roles": {...}}
    vorn::Dictionary restrictions_;  // {"Features": {...}, "Flags": {...}}
    std::optional<vorn::Error> lastError_;
    std::vector<std::weak_ptr<OVKRestrictionsObserver>> observers_;
};
