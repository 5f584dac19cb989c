#include "KIP/KIPEntitlements.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "Entitlements");
    return logger;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
    return path;
}

}  // namespace

KIPEntitlements KIPEntitlements::load() { return load(VornRoot::systemFolder()); }

KIPEntitlements KIPEntitlements::load(const std::string& systemFolder) {
    KIPEntitlements registry;
    const std::string folder = systemFolder + "/entitlements";
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 6 && name[0] != '.' && name.ends_with(".plist")) names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        auto value = readPropertyListFile(path, PropertyListLimits{1u << 20, 32});
        if (!value) {
            log().error("Skipping entitlements file %{public}@: %@", path, value.error());
            continue;
        }
        const Dictionary* entries = value->asDictionary();
        if (!entries) {
            log().error("Skipping entitlements file %{public}@: not a dictionary", path);
            continue;
        }
        for (const auto& [executable, rights] : *entries) {
            const Dictionary* dictionary = rights.asDictionary();
            if (executable.empty() || executable[0] != '/' || !dictionary) {
                log().error("Skipping entry %{public}@ of %{public}@: needs an absolute path and a dictionary",
                            executable, path);
                continue;
            }
            Dictionary& merged = registry.entries_[resolved(executable)];
            for (const auto& [key, v] : *dictionary) merged.set(key, v);
        }
    }
    return registry;
}

Dictionary KIPEntitlements::entitlementsFor(const KIPPeer& peer) const {
    if (peer.executablePath.empty()) return {};
    return entitlementsForExecutable(peer.executablePath, peer.userIdentifier);
}

Dictionary KIPEntitlements::entitlementsForExecutable(const std::string& path, uid_t uid) const {
    auto it = entries_.find(resolved(path));
    if (it == entries_.end()) return {};
    Dictionary rights = it->second;
    if (const Value* required = rights.find(kKIPRequiredUserIDKey)) {
        if (!required->isInteger() || required->integerValue() != std::int64_t(uid)) return {};
        rights.erase(kKIPRequiredUserIDKey);
    }
    return rights;
}

}  // namespace vorn
