#include "OrvelleKit/OVKInstructorExtensionProxy.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"

#include "DeviceServices/DSApplicationProxy.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

OVKInstructorExtensionProxy& OVKInstructorExtensionProxy::sharedExtensionProxy() {
    static OVKInstructorExtensionProxy proxy;
    return proxy;
}

std::string OVKInstructorExtensionProxy::installedOrvelleBundlePath() {
    return vorn::VornRoot::systemPath(std::string("/Applications/") + OVKOrvelleBundleIdentifier + ".app").value_or(std::string());
}

void OVKInstructorExtensionProxy::fetchListenerEndpointFromOrvelleBundleWithURL(
    const std::string& bundleURL, std::function<void(std::optional<OVKRemoteEndpoint>, std::optional<vorn::Error>)> completion) {
    auto answer = [&]() -> vorn::Expected<OVKRemoteEndpoint> {
        const std::string bundle = installedOrvelleBundlePath();
        std::string asked = bundleURL;
        if (asked.rfind("file://", 0) == 0) asked = asked.substr(7);
        while (asked.size() > 1 && asked.back() == '/') asked.pop_back();
        if (bundle.empty() || asked != bundle) return vorn::makeUnexpected(OVKInvalidParameterError("orvelleAppBundleURL"));
        if (!vorn::DSApplicationProxy::applicationProxyForIdentifier(OVKOrvelleBundleIdentifier).isInstalled())
            return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, OVKOrvelleBundleIdentifier}}));
        auto manifest = vorn::readPropertyListFile(bundle + "/Info.plist");
        const vorn::Dictionary* info = manifest ? manifest->asDictionary() : nullptr;
        auto text = info ? info->string(kOVKInstructorListenerEndpointKey) : std::nullopt;
        auto endpoint = text ? OVKRemoteEndpoint::initWithString(*text) : std::nullopt;
        if (!endpoint)
            return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, kOVKInstructorListenerEndpointKey}}));
        return *endpoint;
    }();
    if (!completion) return;
    vorn::DispatchQueue::main().async([completion, answer] {
        if (answer) completion(*answer, std::nullopt);
        else completion(std::nullopt, answer.error());
    });
}
