#include "DeviceServices/DSApplicationWorkspace.h"

#include "DeviceServices/DSAppLink.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSOpenApplicationService.h"

#include <algorithm>
#include <cctype>

namespace vorn {

std::optional<std::string> DSApplicationWorkspace::schemeOfURL(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

std::optional<std::string> DSApplicationWorkspace::hostOfURL(const std::string& url) {
    auto scheme = schemeOfURL(url);
    if (!scheme || url.compare(scheme->size(), 3, "://") != 0) return std::nullopt;
    std::size_t start = scheme->size() + 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (auto port = authority.rfind(':'); port != std::string::npos && authority.find(']') == std::string::npos)
        authority.erase(port);
    if (authority.empty()) return std::nullopt;
    std::transform(authority.begin(), authority.end(), authority.begin(), [](unsigned char c) { return std::tolower(c); });
    return authority;
}

std::string DSApplicationWorkspace::URLOverrideForURL(const std::string& url) { return url; }

std::vector<DSApplicationProxy> DSApplicationWorkspace::applicationsAvailableForOpeningURL(const std::string& url) {
    std::vector<DSApplicationProxy> apps;
    auto scheme = schemeOfURL(url);
    if (!scheme) return apps;
    auto state = DSDeviceState::read();
    const Dictionary* handlers = state.dictionary(kDSURLHandlersKey);
    const Array* list = handlers ? handlers->array(*scheme) : nullptr;
    if (!list) return apps;
    for (const auto& item : *list) {
        const auto* identifier = item.asString();
        if (!identifier) continue;
        auto proxy = DSApplicationProxy::applicationProxyForIdentifier(*identifier);
        if (proxy.isInstalled()) apps.push_back(std::move(proxy));
    }
    return apps;
}

bool DSApplicationWorkspace::openURL(const std::string& url, const Dictionary& options, std::optional<Error>& error) {
    std::string target;
    if (auto link = DSAppLink::appLinkForURL(url); link && link->isEnabled()) target = link->targetApplicationIdentifier();
    if (target.empty()) {
        auto apps = applicationsAvailableForOpeningURL(URLOverrideForURL(url));
        if (apps.empty()) {
            error = Error(kDSOpenApplicationErrorDomain, kDSOpenApplicationNotFound, {{kLocalizedDescriptionKey, "No app opens this URL"}});
            return false;
        }
        target = apps.front().applicationIdentifier();
    }
    std::optional<std::optional<Error>> answer;
    DSOpenApplicationService::shared()->openApplication(target, options, [&answer](std::optional<Error> e) { answer = std::move(e); });
    if (!answer) return false;  // the service never answered
    error = *answer;
    return !error;
}

}  // namespace vorn
