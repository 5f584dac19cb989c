#include "OrvelleKit/OVKWebClipBundleIdentifier.h"

#include <cctype>

std::optional<OVKWebClipBundleIdentifier> OVKWebClipBundleIdentifier::bundleIdentifierByLocatingWebClipBundleIdentifierInString(
    std::string_view text) {
    auto start = text.find(kPrefix);
    if (start == std::string_view::npos) return std::nullopt;
    auto end = start + kPrefix.size();
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' || text[end] == '_'))
        ++end;
    if (end == start + kPrefix.size()) return std::nullopt;
    return OVKWebClipBundleIdentifier(std::string(text.substr(start, end - start)));
}
