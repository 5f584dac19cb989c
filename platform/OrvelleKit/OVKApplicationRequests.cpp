#include "OrvelleKit/OVKApplicationRequests.h"

std::shared_ptr<RKMApplication> RKMApplication::ovk_applicationWithBundleIdentifier(std::string bundleIdentifier, std::string localizedName,
                                                                                   std::optional<std::string> shortVersionString,
                                                                                   std::optional<vorn::Data> iconData) {
    auto application = std::make_shared<RKMApplication>();
    application->setBundleIdentifier(std::move(bundleIdentifier));
    application->setLocalizedName(std::move(localizedName));
    application->setShortVersionString(std::move(shortVersionString));
    application->setIconData(std::move(iconData));
    return application;
}
