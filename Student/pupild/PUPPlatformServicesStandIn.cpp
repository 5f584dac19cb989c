#include "PUPPlatformServicesStandIn.h"

#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}
}  // namespace

vorn::Dictionary PUPEntitlementsForPeer(pid_t processIdentifier, uid_t userIdentifier) {
    if (processIdentifier <= 0) return {};
    auto executable = realPath("/proc/" + std::to_string(processIdentifier) + "/exe");
    if (executable.empty()) return {};
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(vorn::VornRoot::systemFolder() + "/entitlements", ec))
        if (entry.path().extension() == ".plist") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    vorn::Dictionary rights;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto plist = vorn::PropertyList::decode(bytes);
        if (!plist || !plist->asDictionary()) {
            generalLog().error("Ignoring unreadable entitlements file %{public}@", file.string());
            continue;
        }
        for (const auto& [path, value] : *plist->asDictionary()) {
            const auto* entry = value.asDictionary();
            if (!entry || realPath(path) != executable) continue;
            if (auto uid = entry->number("KIPRequiredUserID"); uid && uid_t(*uid) != userIdentifier) continue;
            for (const auto& [key, right] : *entry)
                if (key != "KIPRequiredUserID") rights.set(key, right);
        }
    }
    return rights;
}

void PUPPostSystemNotification(const std::string& name) {
    generalLog().debug("System-wide notification %{public}@", name);
}
