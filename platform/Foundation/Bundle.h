// A plug-in bundle: <folder>/<Name>.bundle holding Bundle.plist (its info
// dictionary: "PrincipalClass" and the host's keys) and the library
// <Name>.so, loaded with dlopen. Hosts load bundles only from their own
// installed bundles folder and only by one safe name component, so a name
// from outside cannot reach another file.
//
//   auto bundle = Bundle::load(Bundle::installedBundlesFolder("settings"), "OrvelleSettings");
//   if (!bundle) log.error("%@", bundle.error());           // never a crash
//   bundle->principalClass();                               // registered by the library when it loaded
//
// A loaded library stays loaded for the process's life (its classes may be
// in use). The library must be built against the host's shared platform.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn {

inline constexpr const char* VornBundleErrorDomain = "VornBundleErrorDomain";
enum VornBundleErrorCode {
    VornBundleErrorInvalidName = 1,
    VornBundleErrorNotFound = 2,
    VornBundleErrorMalformedInfo = 3,
    VornBundleErrorLoadFailed = 4,
    VornBundleErrorNoPrincipalClass = 5,
    VornBundleErrorNotEntitled = 6,
};

class Bundle {
public:
    // `requiredTrueKeys`: info keys that must hold true before any of the bundle's code is loaded.
    static Expected<Bundle> load(const std::string& bundlesFolder, const std::string& name,
                                 const std::vector<std::string>& requiredTrueKeys = {});
    // <the running program's folder>/../bundles/<kind>: where a host's bundles are installed.
    static std::string installedBundlesFolder(const std::string& kind);
    // A bundle this process loaded, by name: how a plug-in finds its own resources.
    static std::optional<Bundle> loaded(const std::string& name);
    static Error makeError(VornBundleErrorCode code, const std::string& bundle, const std::string& reason);
    // The Resources folder of the bundle whose library holds `address` (a
    // function or object of the caller's own code), so loaded code finds its
    // own colours and images; "" when that code is not in a bundle's library.
    static std::string resourcesPathForAddress(const void* address);

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    std::string resourcesPath() const { return path_ + "/Resources"; }
    const Dictionary& infoDictionary() const { return info_; }
    std::string principalClass() const;
    bool boolForInfoKey(const std::string& key) const;  // absent or not a Boolean: false

private:
    std::string name_, path_;
    Dictionary info_;
};

}  // namespace vorn
