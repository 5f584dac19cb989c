#include "PUPURLAdditions.h"

#include "DeviceServices/DSAppLink.h"
#include "DeviceServices/DSApplicationWorkspace.h"
#include "Foundation/Assert.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"

#include <algorithm>

void PUPURLAdditions::pup_handlingAppsWithCompletion(
    const std::string& url, std::function<void(std::vector<std::string>, std::optional<vorn::Error>)> completion) {
    VORN_PARAMETER_ASSERT(completion);
    vorn::DSAppLink::getAppLinkWithURL(url, [url, completion](std::optional<vorn::DSAppLink> link, std::optional<vorn::Error>) {
        vorn::RunLoop::main().post([url, completion, link] {
            std::vector<std::string> apps;
            auto add = [&apps](const std::string& identifier) {
                if (!identifier.empty() && std::find(apps.begin(), apps.end(), identifier) == apps.end()) apps.push_back(identifier);
            };
            if (link) add(link->isEnabled() ? link->targetApplicationIdentifier() : std::string(kWebBrowserBundleIdentifier));
            for (const auto& proxy : vorn::DSApplicationWorkspace::applicationsAvailableForOpeningURL(
                     vorn::DSApplicationWorkspace::URLOverrideForURL(url)))
                add(proxy.applicationIdentifier());
            if (apps.empty()) return completion({}, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoHandlingApp, {{kOVKURLStringErrorKey, url}}));
            completion(std::move(apps), std::nullopt);
        });
    });
}

void PUPURLAdditions::pup_handlingAppWithCompletion(
    const std::string& url, std::function<void(std::optional<std::string>, std::optional<vorn::Error>)> completion) {
    VORN_PARAMETER_ASSERT(completion);
    pup_handlingAppsWithCompletion(url, [completion](std::vector<std::string> apps, std::optional<vorn::Error> error) {
        if (error) return completion(std::nullopt, error);
        completion(apps.front(), std::nullopt);
    });
}

void PUPURLAdditions::pup_isDeepLinkWithCompletion(const std::string& url, std::function<void(bool, std::optional<vorn::Error>)> completion) {
    VORN_PARAMETER_ASSERT(completion);
    pup_handlingAppWithCompletion(url, [completion](std::optional<std::string> app, std::optional<vorn::Error> error) {
        if (error) return completion(false, error);
        completion(app != kWebBrowserBundleIdentifier, std::nullopt);
    });
}
