// The daemon's one record of the apps allowed during an app lock, with a
// change token that is new after every successful write, so a temporary
// writer (opening a URL) can tell whether anyone wrote after it.
//
//   auto& whitelist = PUPAppWhitelist::sharedWhitelist();
//   std::optional<vorn::Error> error;
//   if (!whitelist.setBundleIdentifiers({"com.quorvin.notes"}, error)) ...;   // applies the restriction
//
// An unchanged set reaches no service but still advances the token. Not
// persisted. Main thread only (and the start-up reset).
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

class PUPAppWhitelist {
public:
    static PUPAppWhitelist& sharedWhitelist();
    PUPAppWhitelist();

    const std::set<std::string>& bundleIdentifiers() const { return bundleIdentifiers_; }
    const std::string& changeToken() const { return changeToken_; }
    std::uint64_t changeIndex() const { return changeIndex_; }

    bool setBundleIdentifiers(const std::set<std::string>& bundleIdentifiers, std::optional<vorn::Error>& error);
    void forceReset();

private:
    void updateChangeToken();
    bool forceSetBundleIdentifiers(const std::set<std::string>& bundleIdentifiers, std::optional<vorn::Error>& error);

    std::set<std::string> bundleIdentifiers_;
    std::string changeToken_;
    std::uint64_t changeIndex_ = 0;
};
