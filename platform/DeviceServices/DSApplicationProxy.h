// What the platform knows of one installed application (State.plist
// "InstalledApplications"): identifier, short version, type ("System", "User",
// ...), tags ("hidden"), installed and restricted flags.
//
//   auto proxy = DSApplicationProxy::applicationProxyForIdentifier("com.quorvin.notes");
//   if (proxy.isInstalled()) ...
#pragma once

#include "Foundation/Value.h"

#include <string>
#include <vector>

namespace vorn {

class DSApplicationProxy {
public:
    // An identifier the platform does not know gives a proxy that is not installed.
    static DSApplicationProxy applicationProxyForIdentifier(const std::string& identifier);
    static DSApplicationProxy fromDictionary(const Dictionary& dictionary);

    const std::string& applicationIdentifier() const { return applicationIdentifier_; }
    const std::string& shortVersionString() const { return shortVersionString_; }
    const std::string& applicationType() const { return applicationType_; }
    const std::vector<std::string>& appTags() const { return appTags_; }
    bool isInstalled() const { return installed_; }
    bool isRestricted() const { return restricted_; }

private:
    std::string applicationIdentifier_;
    std::string shortVersionString_;
    std::string applicationType_;
    std::vector<std::string> appTags_;
    bool installed_ = false;
    bool restricted_ = false;
};

}  // namespace vorn
