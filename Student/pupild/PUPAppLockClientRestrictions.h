// The app lock as the daemon's restriction client: the apps allowed and,
// for exactly one app, the rule that no other app may join it, each app with
// the accessibility options that stay usable inside the lock. An empty list
// clears the client's restriction. Every change posts
// KWProfileListChangedNotification system-wide.
//
//   std::optional<vorn::Error> error;
//   PUPAppLockClientRestrictions({"com.quorvin.notes"}).applyWithError(error);
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

class PUPAppLockClientRestrictions {
public:
    PUPAppLockClientRestrictions() = default;
    explicit PUPAppLockClientRestrictions(std::vector<std::string> bundleIdentifiers) : bundleIdentifiers_(std::move(bundleIdentifiers)) {}

    bool applyWithError(std::optional<vorn::Error>& error) const;
    bool clearRestrictionsWithError(std::optional<vorn::Error>& error) const;
    bool applyRestrictionsWithError(std::optional<vorn::Error>& error) const;

    std::optional<vorn::Dictionary> restrictionDictionary() const;
    std::optional<vorn::Array> appsAndOptions() const;
    vorn::Dictionary userEnabledOptions() const;
    static std::vector<std::string> userEnabledOptionKeys();

private:
    std::vector<std::string> bundleIdentifiers_;
};
