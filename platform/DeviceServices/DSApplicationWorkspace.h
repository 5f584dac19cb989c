// The application workspace: which apps open a URL (State.plist
// "URLHandlers" by scheme, in preference order, installed apps only) and
// opening a URL in the first of them through the launch service.
//
//   auto apps = DSApplicationWorkspace::applicationsAvailableForOpeningURL("https://example.org/a");
//   std::optional<Error> error;
//   bool opened = DSApplicationWorkspace::openURL("https://example.org/a", {{kDSOpenOptionUnlockDevice, true}}, error);
//
// openURL blocks until the launch service answered; a service that gives no
// answer makes it answer false without an error. Thread-safe.
#pragma once

#include "DeviceServices/DSApplicationProxy.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn {

class DSApplicationWorkspace {
public:
    // The URL the workspace really opens for `url` (our simulation rewrites nothing).
    static std::string URLOverrideForURL(const std::string& url);
    static std::vector<DSApplicationProxy> applicationsAvailableForOpeningURL(const std::string& url);
    // Opens the URL's app link target when it is enabled, else the first handler.
    static bool openURL(const std::string& url, const Dictionary& options, std::optional<Error>& error);

    // The lower-cased scheme and host of an absolute URL; none for anything else.
    static std::optional<std::string> schemeOfURL(const std::string& url);
    static std::optional<std::string> hostOfURL(const std::string& url);
};

}  // namespace vorn
