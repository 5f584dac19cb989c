#include "DeviceServices/DSOpenApplicationService.h"

#include "DeviceServices/DSApplicationProxy.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSTetherlock.h"
#include "Log/Log.h"
#include "ManagedConfiguration/MCProfileConnection.h"

#include <mutex>

namespace vorn {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.deviceservices", "Launch");
    return logger;
}
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<DSOpenApplicationService>& sharedSlot() {
    static std::shared_ptr<DSOpenApplicationService> service;
    return service;
}
// The scene layout with `bundleIdentifier` as the one primary app.
Array layoutWithFrontmost(const Dictionary& state, const std::string& bundleIdentifier) {
    Array layout;
    layout.push_back(Value(Dictionary{{kDSLayoutElementIdentifierKey, "scene:" + bundleIdentifier},
                                      {kDSLayoutElementBundleIdentifierKey, bundleIdentifier},
                                      {kDSLayoutElementRoleKey, std::int64_t(1)}}));
    if (const auto* elements = state.array(kDSSceneLayoutKey))
        for (const auto& item : *elements) {
            const auto* d = item.asDictionary();
            if (!d || d->integer(kDSLayoutElementRoleKey) == 1 || d->string(kDSLayoutElementBundleIdentifierKey) == bundleIdentifier)
                continue;
            layout.push_back(item);
        }
    return layout;
}
// While Tetherlock holds the device only the apps of its restriction open; while it ends
// (no restriction left) nothing but the app in front does.
bool tetherlockAllows(const Dictionary& state, const std::string& bundleIdentifier) {
    auto allowed = DSTetherlock::allowedApplications();
    if (!allowed.empty()) return allowed.count(bundleIdentifier) > 0;
    if (const auto* elements = state.array(kDSSceneLayoutKey))
        for (const auto& item : *elements)
            if (const auto* d = item.asDictionary(); d && d->integer(kDSLayoutElementRoleKey) == 1)
                return d->string(kDSLayoutElementBundleIdentifierKey) == bundleIdentifier;
    return false;
}
}  // namespace

std::shared_ptr<DSOpenApplicationService> DSOpenApplicationService::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedSlot()) sharedSlot() = std::make_shared<DSOpenApplicationService>();
    return sharedSlot();
}

void DSOpenApplicationService::setShared(std::shared_ptr<DSOpenApplicationService> service) {
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(service);
}

Error DSOpenApplicationService::serviceError(long reason, const std::string& bundleIdentifier) {
    Error underlying(kDSOpenApplicationErrorDomain, reason, {{"BundleIdentifier", bundleIdentifier}});
    return Error(kDSOpenApplicationServiceErrorDomain, kDSOpenApplicationServiceRequestDenied,
                 {{kUnderlyingErrorKey, underlying.toDictionary()},
                  {kLocalizedDescriptionKey, "The request to open \"" + bundleIdentifier + "\" was denied"}});
}

void DSOpenApplicationService::openApplication(const std::string& bundleIdentifier, const Dictionary&,
                                               std::function<void(std::optional<Error>)> completion) {
    auto state = DSDeviceState::read();
    std::optional<Error> error;
    const bool homeScreen = bundleIdentifier == "com.quorvin.deckhall";
    if (state.boolValue(kDSHomeScreenLockedKey)) {
        error = serviceError(kDSOpenApplicationLocked, bundleIdentifier);
    } else if (!homeScreen && !DSApplicationProxy::applicationProxyForIdentifier(bundleIdentifier).isInstalled()) {
        error = serviceError(kDSOpenApplicationNotFound, bundleIdentifier);
    } else if (state.boolValue(kDSTetherlockActiveKey) && !tetherlockAllows(state, bundleIdentifier)) {
        error = serviceError(kDSOpenApplicationUnspecified, bundleIdentifier);
    } else if (auto updated = DSDeviceState::update({{kDSSceneLayoutKey, layoutWithFrontmost(state, bundleIdentifier)}}); !updated) {
        error = updated.error();
    }
    if (error) log().info("Not opening %{public}@: %{public}@", bundleIdentifier, error->description());
    else log().info("Opened %{public}@", bundleIdentifier);
    if (completion) completion(error);
}

}  // namespace vorn
