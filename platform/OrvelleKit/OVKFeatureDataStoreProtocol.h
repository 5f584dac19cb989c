// What a feature permission reads and writes: per setting name (and optionally
// per configuration identifier) a bool type and an ask flag; restrictions that
// the managed configuration imposes; and observers of restriction changes.
//
// Bool types: OVKFeatureBoolTypeUnset (0), OVKFeatureBoolTypeYes (1), OVKFeatureBoolTypeNo (2).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum OVKFeatureBoolType : std::int64_t { OVKFeatureBoolTypeUnset = 0, OVKFeatureBoolTypeYes = 1, OVKFeatureBoolTypeNo = 2 };

// Told (on the thread that changed them) when restrictions change.
class OVKRestrictionsObserver {
public:
    virtual ~OVKRestrictionsObserver() = default;
    virtual void restrictionsDidChange() = 0;
};

class OVKFeatureDataStoreProtocol {
public:
    virtual ~OVKFeatureDataStoreProtocol() = default;
    // The restriction's bool type for a feature; Unset when none restricts it.
    virtual std::int64_t boolRestrictionForFeature(const std::string& feature) const = 0;
    // The restriction when there is one, else the stored unscoped value.
    virtual std::int64_t effectiveBoolValueForSetting(const std::string& setting, bool* outAsk) const = 0;
    // The restriction, else the value stored for configurationUUID, else the unscoped value.
    virtual std::int64_t effectiveValueForSetting(const std::string& setting,
                                                  const std::optional<std::string>& configurationUUID,
                                                  bool* outAsk) const = 0;
    virtual void setBoolValue(bool value, bool ask, const std::string& setting,
                              const std::optional<std::string>& configurationUUID) = 0;
};
