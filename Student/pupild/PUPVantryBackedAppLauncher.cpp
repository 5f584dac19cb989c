#include "PUPVantryBackedAppLauncher.h"

#include "PUPOpenAppUsingVantryOperation.h"

#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDOperationQueue.h"

void PUPVantryBackedAppLauncher::openBundleIdentifier(const std::string& bundleIdentifier, Completion completion) {
    openBundleIdentifier(bundleIdentifier, std::nullopt, std::nullopt, std::move(completion));
}

void PUPVantryBackedAppLauncher::openBundleIdentifier(const std::string& bundleIdentifier,
                                                      std::optional<std::string> activityType,
                                                      std::optional<vorn::Data> activityData, Completion completion) {
    auto operation = std::make_shared<PUPOpenAppUsingVantryOperation>(bundleIdentifier, std::move(activityType),
                                                                      std::move(activityData));
    // An ownerless target: called on the main thread when the launch ends.
    operation->addTarget(std::weak_ptr<const void>(), [completion](QNDOperation& finished) {
        if (completion) completion(finished.error());
    }, QNDOperationEventFinished);
    ovk_backgroundQueue().addOperation(operation);
}
