#include "Foundation/Bundle.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>

namespace vorn {

namespace {
std::mutex& loadedMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, Bundle>& loadedBundles() {
    static std::map<std::string, Bundle> bundles;
    return bundles;
}
}  // namespace

std::optional<Bundle> Bundle::loaded(const std::string& name) {
    std::lock_guard lock(loadedMutex());
    auto it = loadedBundles().find(name);
    if (it == loadedBundles().end()) return std::nullopt;
    return it->second;
}

Error Bundle::makeError(VornBundleErrorCode code, const std::string& bundle, const std::string& reason) {
    Dictionary info;
    info.set("VornBundleNameErrorKey", Value(bundle));
    info.set(kLocalizedDescriptionKey, Value(reason));
    return Error(VornBundleErrorDomain, code, std::move(info));
}

std::string Bundle::installedBundlesFolder(const std::string& kind) {
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, std::size_t(n)) : std::string(".");
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../bundles/" + kind;
}

Expected<Bundle> Bundle::load(const std::string& bundlesFolder, const std::string& name,
                              const std::vector<std::string>& requiredTrueKeys) {
    if (!VornRoot::isSafeName(name, 64))
        return makeUnexpected(makeError(VornBundleErrorInvalidName, name, "A bundle is named by one plain name component."));
    Bundle b;
    b.name_ = name;
    b.path_ = bundlesFolder + "/" + name + ".bundle";
    struct stat st{};
    if (::stat(b.path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return makeUnexpected(makeError(VornBundleErrorNotFound, name, "No bundle " + name + " is installed."));
    auto info = readPropertyListFile(b.path_ + "/Bundle.plist", PropertyListLimits{});
    if (!info) {
        auto code = info.error().is(kPOSIXErrorDomain, ENOENT) ? VornBundleErrorNotFound : VornBundleErrorMalformedInfo;
        return makeUnexpected(makeError(code, name, "The bundle's Bundle.plist cannot be read: " + info.error().description()));
    }
    if (!info->asDictionary())
        return makeUnexpected(makeError(VornBundleErrorMalformedInfo, name, "The bundle's Bundle.plist is not a dictionary."));
    b.info_ = *info->asDictionary();
    if (b.principalClass().empty())
        return makeUnexpected(makeError(VornBundleErrorNoPrincipalClass, name, "The bundle's Bundle.plist names no PrincipalClass."));
    for (auto& key : requiredTrueKeys)
        if (!b.boolForInfoKey(key))
            return makeUnexpected(makeError(VornBundleErrorNotEntitled, name, "The bundle does not hold " + key + "."));
    std::string library = b.path_ + "/" + name + ".so";
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = ::dlerror();
        return makeUnexpected(makeError(VornBundleErrorLoadFailed, name, std::string("The bundle's library cannot be loaded: ") +
                                                                             (why ? why : "unknown error")));
    }
    std::lock_guard lock(loadedMutex());
    loadedBundles().insert_or_assign(name, b);
    return b;
}

std::string Bundle::resourcesPathForAddress(const void* address) {
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname) return {};
    std::string library = info.dli_fname;  // <folder>/<Name>.bundle/<Name>.so
    auto slash = library.rfind('/');
    if (slash == std::string::npos) return {};
    std::string folder = library.substr(0, slash);
    if (!folder.ends_with(".bundle")) return {};
    return folder + "/Resources";
}

std::string Bundle::principalClass() const {
    const Value* v = info_.find("PrincipalClass");
    return v && v->asString() ? *v->asString() : std::string();
}

bool Bundle::boolForInfoKey(const std::string& key) const {
    const Value* v = info_.find(key);
    return v && v->asBool() && *v->asBool();
}

}  // namespace vorn
