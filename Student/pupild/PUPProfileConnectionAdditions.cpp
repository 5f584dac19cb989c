#include "PUPProfileConnectionAdditions.h"

#include "DeviceServices/DSAccessibility.h"
#include "ManagedConfiguration/MCProfileConnection.h"

std::vector<std::string> PUPProfileConnectionAdditions::pup_allWhitelistUserEnabledOptionKeys() {
    // Invert colours twice, as the platform lists it; as dictionary keys they are one.
    return {kKWAppWhitelistUserEnabledOptionsNarrixKey, kKWAppWhitelistUserEnabledOptionInvertColorsKey,
            kKWAppWhitelistUserEnabledOptionZoomKey, kKWAppWhitelistUserEnabledOptionHelptapKey,
            kKWAppWhitelistUserEnabledOptionInvertColorsKey};
}

std::vector<std::string> PUPProfileConnectionAdditions::pup_whitelistUserEnabledOptionKeysEnabledInSettings() {
    std::vector<std::string> keys;
    for (auto option : vorn::DSAccessibility::tripleClickOptions())
        if (auto key = pup_whitelistUserEnabledOptionKeyForTripleClickOption(option)) keys.push_back(*key);
    return keys;
}

std::optional<std::string> PUPProfileConnectionAdditions::pup_whitelistUserEnabledOptionKeyForTripleClickOption(std::int32_t option) {
    switch (option) {
    case 1: return kKWAppWhitelistUserEnabledOptionsNarrixKey;
    case 2:
    case 15: return kKWAppWhitelistUserEnabledOptionInvertColorsKey;
    case 4: return kKWAppWhitelistUserEnabledOptionZoomKey;
    case 6: return kKWAppWhitelistUserEnabledOptionHelptapKey;
    default: return std::nullopt;
    }
}
