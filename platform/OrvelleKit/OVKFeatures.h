// The permissionable features of a course, by the setting names the managed
// configuration and the feature data store use for them. These are the only
// definitions of the names; every reader and writer of a permission uses them.
//
//   for (const auto& feature : OVKFeatures::allOrvelleOVKFeatures()) show(feature, store.effective…);
#pragma once

#include <string>
#include <vector>

inline constexpr const char* KWFeatureOrvelleLockDeviceAllowed = "OrvelleLockDeviceAllowed";
inline constexpr const char* KWFeatureOrvelleOpenAppAllowed = "OrvelleOpenAppAllowed";
inline constexpr const char* KWFeatureOrvelleOpenURLAllowed = "OrvelleOpenURLAllowed";
inline constexpr const char* KWFeatureOrvelleScreenObservationAllowed = "OrvelleScreenObservationAllowed";
// Force keys: managed settings that, set to an explicit yes, allow a feature without asking.
inline constexpr const char* KWFeatureOrvelleUnpromptedAppAndDeviceLockForced = "OrvelleUnpromptedAppAndDeviceLockForced";
inline constexpr const char* KWFeatureUnpromptedRemoteScreenObservationForced = "UnpromptedRemoteScreenObservationForced";

class OVKFeatures {
public:
    // The class features, in the order settings show them.
    static const std::vector<std::string>& allOrvelleOVKFeatures() {
        static const std::vector<std::string> features = {KWFeatureOrvelleOpenAppAllowed, KWFeatureOrvelleOpenURLAllowed,
                                                          KWFeatureOrvelleLockDeviceAllowed,
                                                          KWFeatureOrvelleScreenObservationAllowed};
        return features;
    }
    // The restrictions the settings pane reads at the top level.
    static const std::vector<std::string>& allOrvelleTopLevelRestrictions() { return allOrvelleOVKFeatures(); }
};
