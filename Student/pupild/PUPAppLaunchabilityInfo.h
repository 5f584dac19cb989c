// Whether one app may be launched: the home screen always; an installed app
// unless it is restricted (device-management error 101); an app that is not
// installed never (device-management error 3). Both errors name the app.
#pragma once

#include "DeviceServices/DSApplicationProxy.h"
#include "Foundation/Error.h"

#include <optional>
#include <string>

class PUPAppLaunchabilityInfo {
public:
    explicit PUPAppLaunchabilityInfo(const std::string& bundleIdentifier);
    explicit PUPAppLaunchabilityInfo(const vorn::DSApplicationProxy& proxy);
    PUPAppLaunchabilityInfo(std::string bundleIdentifier, bool isInstalled, bool isRestricted);

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    bool isLaunchableWithError(std::optional<vorn::Error>& error) const;
    std::size_t hash() const;
    friend bool operator==(const PUPAppLaunchabilityInfo&, const PUPAppLaunchabilityInfo&) = default;

private:
    bool isInstalled_ = false;
    bool isRestricted_ = false;
    std::string bundleIdentifier_;
};
