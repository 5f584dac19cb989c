// The apps that handle a URL, in order and without repeats: the target of
// its app link (the web browser "com.quorvin.mobileharnel" when the link is
// disabled), then every app the platform offers for it. No app: OrvelleKit
// error 13 with the URL. Completions run on the main run loop.
//
//   PUPURLAdditions::pup_handlingAppWithCompletion(url, [](std::optional<std::string> app, std::optional<vorn::Error> e) { ... });
#pragma once

#include "Foundation/Error.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class PUPURLAdditions {
public:
    static constexpr const char* kWebBrowserBundleIdentifier = "com.quorvin.mobileharnel";

    static void pup_handlingAppsWithCompletion(const std::string& url,
                                               std::function<void(std::vector<std::string>, std::optional<vorn::Error>)> completion);
    static void pup_handlingAppWithCompletion(const std::string& url,
                                              std::function<void(std::optional<std::string>, std::optional<vorn::Error>)> completion);
    static void pup_isDeepLinkWithCompletion(const std::string& url, std::function<void(bool, std::optional<vorn::Error>)> completion);
};
