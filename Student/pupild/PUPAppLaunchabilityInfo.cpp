#include "PUPAppLaunchabilityInfo.h"

#include "Foundation/Assert.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"

#include <functional>

PUPAppLaunchabilityInfo::PUPAppLaunchabilityInfo(const std::string& bundleIdentifier)
    : PUPAppLaunchabilityInfo(vorn::DSApplicationProxy::applicationProxyForIdentifier(bundleIdentifier)) {}

PUPAppLaunchabilityInfo::PUPAppLaunchabilityInfo(const vorn::DSApplicationProxy& proxy)
    : PUPAppLaunchabilityInfo(proxy.applicationIdentifier(), proxy.isInstalled(), proxy.isRestricted()) {}

PUPAppLaunchabilityInfo::PUPAppLaunchabilityInfo(std::string bundleIdentifier, bool isInstalled, bool isRestricted)
    : isInstalled_(isInstalled), isRestricted_(isRestricted), bundleIdentifier_(std::move(bundleIdentifier)) {
    VORN_PARAMETER_ASSERT_NAMED(!bundleIdentifier_.empty(), "bundleIdentifier");
}

bool PUPAppLaunchabilityInfo::isLaunchableWithError(std::optional<vorn::Error>& error) const {
    if (bundleIdentifier_ == OVKDeckhallBundleIdentifier) return true;
    if (isInstalled_ && !isRestricted_) return true;
    error = RKMErrorWithCodeAndUserInfo(isInstalled_ ? 101 : 3, {{RKMBundleIdentifierErrorKey, bundleIdentifier_}});
    return false;
}

std::size_t PUPAppLaunchabilityInfo::hash() const {
    return std::hash<std::string>()(bundleIdentifier_) ^ std::hash<bool>()(isInstalled_) ^ std::hash<bool>()(isRestricted_);
}
