// An installed application as instructors see it: bundle identifier and short
// version, in dictionary form {"bundleIdentifier", "shortVersionString"}.
//
//   OVKApplicationInfo info("com.quorvin.notes", "2.1");
//   auto identifiers = OVKApplicationInfo::bundleIdentifiersFromDictionaryRepresentations(list);
#pragma once

#include "Foundation/Value.h"

#include <string>
#include <vector>

class OVKApplicationInfo {
public:
    OVKApplicationInfo(std::string bundleIdentifier, std::string shortVersionString)
        : bundleIdentifier_(std::move(bundleIdentifier)), shortVersionString_(std::move(shortVersionString)) {}

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    const std::string& shortVersionString() const { return shortVersionString_; }
    vorn::Dictionary dictionaryRepresentation() const;

    // The bundle identifiers of the dictionaries that have one, in order.
    static std::vector<std::string> bundleIdentifiersFromDictionaryRepresentations(const vorn::Array& representations);

private:
    std::string bundleIdentifier_;
    std::string shortVersionString_;
};
