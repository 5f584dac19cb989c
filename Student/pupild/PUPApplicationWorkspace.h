// Whether an app may be launched, answered from the platform's installed
// index, or from a snapshot of it while an app lock holds the cache.
//
//   std::optional<vorn::Error> error;
//   if (!PUPApplicationWorkspace::defaultWorkspace()->isBundleIdentifierLaunchable(identifier, error)) fail(*error);
//
// Bundle identifiers from a request are checked with isValidBundleIdentifier
// first: they are only ever keys of the index, never paths. Main thread only.
#pragma once

#include "PUPAppLaunchabilityInfo.h"

#include "OrvelleKit/OVKDevice.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PUPApplicationWorkspace {
public:
    static const std::shared_ptr<PUPApplicationWorkspace>& defaultWorkspace();
    explicit PUPApplicationWorkspace(std::shared_ptr<OVKDevice> device);

    bool isBundleIdentifierLaunchable(const std::string& bundleIdentifier, std::optional<vorn::Error>& error);
    bool isUsingCachedData() const { return cache_.has_value(); }
    void startUsingCachedData();
    void stopUsingCachedData();
    std::map<std::string, PUPAppLaunchabilityInfo> buildCache() const;

    // A reverse-DNS name ("com.quorvin.notes"): at most 255 bytes of letters,
    // digits, '.' and '-', at least two labels, no empty label.
    static bool isValidBundleIdentifier(std::string_view bundleIdentifier);

private:
    std::shared_ptr<OVKDevice> device_;
    std::optional<std::map<std::string, PUPAppLaunchabilityInfo>> cache_;
};
