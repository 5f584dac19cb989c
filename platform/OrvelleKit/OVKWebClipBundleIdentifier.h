// The bundle identifier of a web clip, found inside a scene or element
// identifier: "com.quorvin.webclip." followed by the clip's identifier
// (letters, digits, "-" and "_"), as the web-clip host writes it.
//
//   auto clip = OVKWebClipBundleIdentifier::bundleIdentifierByLocatingWebClipBundleIdentifierInString(
//       "sceneID:com.quorvin.webclip.8C1F-22");       // "com.quorvin.webclip.8C1F-22"
#pragma once

#include <optional>
#include <string>
#include <string_view>

class OVKWebClipBundleIdentifier {
public:
    static constexpr std::string_view kPrefix = "com.quorvin.webclip.";
    static std::optional<OVKWebClipBundleIdentifier> bundleIdentifierByLocatingWebClipBundleIdentifierInString(
        std::string_view text);
    const std::string& stringValue() const { return stringValue_; }

private:
    explicit OVKWebClipBundleIdentifier(std::string value) : stringValue_(std::move(value)) {}
    std::string stringValue_;
};
