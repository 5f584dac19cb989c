// An app link: a web address whose host an app claims (State.plist
// "AppLinks": {host: {"BundleIdentifier", "Enabled"}}).
//
//   DSAppLink::getAppLinkWithURL(url, [](std::optional<DSAppLink> link, std::optional<Error>) { ... });
//
// The completion runs on the calling thread. Thread-safe.
#pragma once

#include "Foundation/Error.h"

#include <functional>
#include <optional>
#include <string>

namespace vorn {

class DSAppLink {
public:
    static void getAppLinkWithURL(const std::string& url,
                                  std::function<void(std::optional<DSAppLink>, std::optional<Error>)> completion);
    static std::optional<DSAppLink> appLinkForURL(const std::string& url);

    const std::string& targetApplicationIdentifier() const { return target_; }
    bool isEnabled() const { return enabled_; }

private:
    std::string target_;
    bool enabled_ = false;
};

}  // namespace vorn
