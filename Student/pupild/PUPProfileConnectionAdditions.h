// The accessibility options that stay usable inside an app lock: all of them,
// or those the student put on the triple-click shortcut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PUPProfileConnectionAdditions {
public:
    static std::vector<std::string> pup_allWhitelistUserEnabledOptionKeys();
    static std::vector<std::string> pup_whitelistUserEnabledOptionKeysEnabledInSettings();
    static std::optional<std::string> pup_whitelistUserEnabledOptionKeyForTripleClickOption(std::int32_t option);
};
