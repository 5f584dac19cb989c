// The permissionable features of a course, by the names the managed
// configuration uses for them (the feature data store's setting names).
//
//   for (const auto& feature : OVKFeatures::allOrvelleOVKFeatures()) show(feature, store.effective…);
#pragma once

#include <string>
#include <vector>

inline constexpr const char* OVKFeatureOrvelleLockDeviceAllowed = "KWFeatureOrvelleLockDeviceAllowed";
inline constexpr const char* OVKFeatureOrvelleOpenAppAllowed = "KWFeatureOrvelleOpenAppAllowed";
inline constexpr const char* OVKFeatureOrvelleOpenURLAllowed = "KWFeatureOrvelleOpenURLAllowed";
inline constexpr const char* OVKFeatureOrvelleScreenObservationAllowed = "KWFeatureOrvelleScreenObservationAllowed";

class OVKFeatures {
public:
    static const std::vector<std::string>& allOrvelleOVKFeatures() {
        static const std::vector<std::string> features = {OVKFeatureOrvelleLockDeviceAllowed, OVKFeatureOrvelleOpenAppAllowed,
                                                          OVKFeatureOrvelleOpenURLAllowed, OVKFeatureOrvelleScreenObservationAllowed};
        return features;
    }
};
