#include "PUPInstructorRoleManager.h"

#include "PUPDeckhallServices.h"

#include "DeviceServices/DSApplicationProxy.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"

#include <algorithm>
#include <iterator>

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "General");
    return logger;
}
}  // namespace

std::shared_ptr<PUPInstructorRoleManager> PUPInstructorRoleManager::make(OVKFeatureDataStore_Vorn* store) {
    std::shared_ptr<PUPInstructorRoleManager> manager(new PUPInstructorRoleManager(store));
    manager->installed_ = installedApplications();
    std::weak_ptr<PUPInstructorRoleManager> weak = manager;
    manager->queue_->async([weak] {
        if (auto self = weak.lock()) self->updateInstructorRoleEnabledState();
    });
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(
        PUPDeckhallServices::applicationDisplayIdentifiersChangedNotificationName(), manager->queue_,
        [weak](const vorn::SystemNotification&) {
            if (auto self = weak.lock()) self->installedApplicationsDidChange();
        });
    if (token) manager->token_ = *token;
    else log().error("Unable to observe installed applications: %{public}@", token.error().description());
    return manager;
}

PUPInstructorRoleManager::~PUPInstructorRoleManager() {
    if (token_ != -1) (void)vorn::SystemNotificationCenter::shared().cancel(token_);
}

std::set<std::string> PUPInstructorRoleManager::installedApplications() {
    auto identifiers = PUPDeckhallServices::applicationDisplayIdentifiers();
    return {identifiers.begin(), identifiers.end()};
}

void PUPInstructorRoleManager::updateInstructorRoleEnabledState() {
    const bool installed = vorn::DSApplicationProxy::applicationProxyForIdentifier(OVKOrvelleBundleIdentifier).isInstalled();
    (store_ ? *store_ : OVKFeatureDataStore_Vorn::sharedDataStore()).setOrvelleInstructorRoleEnabled(installed);
}

bool PUPInstructorRoleManager::proxiesContainOrvelleApp(const std::vector<std::string>& bundleIdentifiers) {
    return std::find(bundleIdentifiers.begin(), bundleIdentifiers.end(), OVKOrvelleBundleIdentifier) != bundleIdentifiers.end();
}

void PUPInstructorRoleManager::applicationsDidInstall(const std::vector<std::string>& bundleIdentifiers) {
    if (proxiesContainOrvelleApp(bundleIdentifiers)) updateInstructorRoleEnabledState();
}

void PUPInstructorRoleManager::applicationsDidUninstall(const std::vector<std::string>& bundleIdentifiers) {
    if (proxiesContainOrvelleApp(bundleIdentifiers)) updateInstructorRoleEnabledState();
}

void PUPInstructorRoleManager::installedApplicationsDidChange() {
    auto now = installedApplications();
    std::vector<std::string> added, removed;
    std::set_difference(now.begin(), now.end(), installed_.begin(), installed_.end(), std::back_inserter(added));
    std::set_difference(installed_.begin(), installed_.end(), now.begin(), now.end(), std::back_inserter(removed));
    installed_ = std::move(now);
    if (!added.empty()) applicationsDidInstall(added);
    if (!removed.empty()) applicationsDidUninstall(removed);
}
