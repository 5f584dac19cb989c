#include "StudentAdditions.h"

#include "Foundation/VornRoot.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {
std::mutex& pathsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& userNameOverride() {
    static std::string name;
    return name;
}
}  // namespace

std::optional<std::string> StudentAdditions::systemContainerURL() {
    static std::string cachedRoot;
    static std::optional<std::string> cachedContainer;
    std::lock_guard lock(pathsMutex());
    const std::string root = vorn::VornRoot::path();
    if (root != cachedRoot || !cachedContainer) {
        cachedRoot = root;
        cachedContainer = root.empty() ? std::nullopt : std::optional<std::string>(vorn::VornRoot::systemFolder());
    }
    return cachedContainer;
}

std::string StudentAdditions::currentUserName() {
    {
        std::lock_guard lock(pathsMutex());
        if (!userNameOverride().empty()) return userNameOverride();
    }
    if (const char* name = std::getenv("VORN_USER"); name && *name) return name;
    // The account database is read once per effective user, not on every
    // request (each lookup opens and reads the passwd file).
    // A failed lookup is not kept: the next call asks again.
    static std::optional<std::pair<uid_t, std::string>> cached;
    const uid_t uid = ::geteuid();
    std::lock_guard lock(pathsMutex());
    if (cached && cached->first == uid) return cached->second;
    const passwd* entry = ::getpwuid(uid);
    if (!entry || !entry->pw_name) return {};
    cached.emplace(uid, entry->pw_name);
    return cached->second;
}

void StudentAdditions::setCurrentUserName(std::string name) {
    std::lock_guard lock(pathsMutex());
    userNameOverride() = std::move(name);
}

std::optional<std::string> StudentAdditions::userLibraryURL() {
    auto folder = vorn::VornRoot::userLibraryFolder(currentUserName());
    if (!folder) return std::nullopt;
    return *folder;
}

std::optional<std::string> StudentAdditions::pupildLibraryURL() {
    auto library = userLibraryURL();
    if (!library) return std::nullopt;
    return *library + "/pupild";
}

std::optional<std::string> StudentAdditions::eventDatabaseDirectoryURL() {
    auto library = pupildLibraryURL();
    if (!library) return std::nullopt;
    return *library + "/Events/";
}

std::optional<std::string> StudentAdditions::downloadsURL() {
    auto name = currentUserName();
    if (!vorn::VornRoot::isValidUserName(name)) return std::nullopt;
    return vorn::VornRoot::usersFolder() + "/" + name + "/Downloads";
}
