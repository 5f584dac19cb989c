#include "PUPApplicationWorkspace.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"

#include "DeviceServices/DSHomeScreenServices.h"
#include "Foundation/Assert.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKApplicationInfo.h"

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "General");
    return logger;
}
}  // namespace

const std::shared_ptr<PUPApplicationWorkspace>& PUPApplicationWorkspace::defaultWorkspace() {
    static const auto workspace = std::make_shared<PUPApplicationWorkspace>(PUPDevice::currentDevice());
    return workspace;
}

PUPApplicationWorkspace::PUPApplicationWorkspace(std::shared_ptr<OVKDevice> device) : device_(std::move(device)) {
    VORN_PARAMETER_ASSERT_NAMED(device_ != nullptr, "device");
}

bool PUPApplicationWorkspace::isValidBundleIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 255) return false;
    std::size_t labels = 1, labelLength = 0;
    for (char c : identifier) {
        if (c == '.') {
            if (labelLength == 0) return false;
            ++labels;
            labelLength = 0;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
            ++labelLength;
        } else {
            return false;
        }
    }
    return labelLength > 0 && labels >= 2;
}

bool PUPApplicationWorkspace::isBundleIdentifierLaunchable(const std::string& bundleIdentifier, std::optional<vorn::Error>& error) {
    VORN_ASSERT_MAIN_THREAD();
    VORN_PARAMETER_ASSERT_NAMED(!bundleIdentifier.empty(), "bundleIdentifier");
    if (cache_) {
        if (auto it = cache_->find(bundleIdentifier); it != cache_->end()) {
            log().info("Cache hit for launchability info for %{public}@", bundleIdentifier);
            return it->second.isLaunchableWithError(error);
        }
    }
    log().info("Cache miss for launchability info for %{public}@", bundleIdentifier);
    return PUPAppLaunchabilityInfo(bundleIdentifier).isLaunchableWithError(error);
}

void PUPApplicationWorkspace::startUsingCachedData() {
    VORN_ASSERT_MAIN_THREAD();
    if (cache_) return;
    log().info("Starting to use cached data");
    cache_ = buildCache();
}

void PUPApplicationWorkspace::stopUsingCachedData() {
    VORN_ASSERT_MAIN_THREAD();
    if (!cache_) return;
    log().info("No longer using cached data");
    cache_.reset();
}

std::map<std::string, PUPAppLaunchabilityInfo> PUPApplicationWorkspace::buildCache() const {
    std::vector<std::string> identifiers;
    if (const auto* info = device_->valueForKey(OVKDeviceInstalledApplicationInfoKey).asArray())
        identifiers = OVKApplicationInfo::bundleIdentifiersFromDictionaryRepresentations(*info);
    else  // the device is not observed: the platform's index itself
        identifiers = vorn::DSHomeScreenServices::applicationDisplayIdentifiers(false, false);
    std::map<std::string, PUPAppLaunchabilityInfo> cache;
    for (const auto& identifier : identifiers)
        if (!identifier.empty()) cache.emplace(identifier, PUPAppLaunchabilityInfo(identifier));
    return cache;
}
