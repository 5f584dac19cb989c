#include "DeviceServices/DSAppLink.h"

#include "DeviceServices/DSApplicationWorkspace.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"

namespace vorn {

std::optional<DSAppLink> DSAppLink::appLinkForURL(const std::string& url) {
    auto scheme = DSApplicationWorkspace::schemeOfURL(url);
    auto host = DSApplicationWorkspace::hostOfURL(url);
    if (!scheme || (*scheme != "https" && *scheme != "http") || !host) return std::nullopt;
    auto state = DSDeviceState::read();
    const Dictionary* links = state.dictionary(kDSAppLinksKey);
    const Dictionary* entry = links ? links->dictionary(*host) : nullptr;
    if (!entry || !entry->string("BundleIdentifier")) return std::nullopt;
    DSAppLink link;
    link.target_ = *entry->string("BundleIdentifier");
    link.enabled_ = entry->boolean("Enabled").value_or(true);
    return link;
}

void DSAppLink::getAppLinkWithURL(const std::string& url,
                                  std::function<void(std::optional<DSAppLink>, std::optional<Error>)> completion) {
    auto link = appLinkForURL(url);
    std::optional<Error> error;
    if (!link) error = Error(kDSOpenApplicationErrorDomain, kDSOpenApplicationNotFound, {{kLocalizedDescriptionKey, "No app link"}});
    if (completion) completion(link, error);
}

}  // namespace vorn
