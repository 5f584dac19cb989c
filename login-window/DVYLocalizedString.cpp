#include "DVYLocalizedString.h"

#include "Foundation/LocalizedStrings.h"

#include <unistd.h>

namespace {
std::string resourcesFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "Resources";
    std::string exe(path, std::size_t(n));
    return exe.substr(0, exe.rfind('/')) + "/Resources";
}
}  // namespace

std::string DVYLocalizedString(const std::string& key) {
    static const vorn::LocalizedStrings strings(resourcesFolder());
    return strings.localizedString(key);
}

std::string DVYLocalizedStringWithFormat(const std::string& key, const std::string& argument) {
    std::string text = DVYLocalizedString(key);
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

std::optional<std::string> DVYLocalizedStringForLanguages(const std::string& key, const std::vector<std::string>& languages) {
    if (key.empty() || languages.empty()) return std::nullopt;
    static const std::string folder = resourcesFolder();
    const auto chosen = vorn::LocalizedStrings::preferredLocalizations(vorn::LocalizedStrings(folder).localizations(), languages);
    if (chosen.empty()) return std::nullopt;
    // That table alone: its development-language fallback is the caller's.
    return vorn::LocalizedStrings(folder, {chosen.front()}, chosen.front()).textForKey(key);
}

std::vector<std::string> DVYLocalizations() { return vorn::LocalizedStrings(resourcesFolder()).localizations(); }
