// The instructor application's extension as the daemon reaches it: its
// listener endpoint, read from the manifest of the installed instructor app
// (<root>/system/Applications/com.quorvin.orvelle.app/Info.plist, key
// "OVKInstructorListenerEndpoint", "address:port").
//
//   OVKInstructorExtensionProxy::sharedExtensionProxy().fetchListenerEndpointFromOrvelleBundleWithURL(url,
//       [](std::optional<OVKRemoteEndpoint> endpoint, std::optional<vorn::Error> error) { ... });
//
// Only the installed instructor app's own bundle is served: another URL is
// OrvelleKit 2 "orvelleAppBundleURL"; no app installed or no endpoint in its
// manifest is OrvelleKit 12. The completion runs once, on the main queue.
#pragma once

#include "OrvelleKit/OVKRemoteEndpoint.h"

#include "Foundation/Error.h"

#include <functional>
#include <optional>
#include <string>

inline constexpr const char* kOVKInstructorListenerEndpointKey = "OVKInstructorListenerEndpoint";

class OVKInstructorExtensionProxy {
public:
    static OVKInstructorExtensionProxy& sharedExtensionProxy();
    static std::string installedOrvelleBundlePath();
    void fetchListenerEndpointFromOrvelleBundleWithURL(
        const std::string& bundleURL, std::function<void(std::optional<OVKRemoteEndpoint>, std::optional<vorn::Error>)> completion);
};
