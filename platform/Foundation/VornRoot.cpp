#include "Foundation/VornRoot.h"

#include "Foundation/FileUtilities.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace vorn {

namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}
std::string& overridePath() {
    static std::string path;
    return path;
}

std::string trimTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

Error pathError(int err, std::string_view path, const char* reason) {
    Error e = posixError(err, path);
    e.userInfo.set(kDebugDescriptionErrorKey, std::string(reason));
    return e;
}

// Splits into components; nullopt when a component is empty-but-meaningful ("." or "..").
std::optional<std::vector<std::string>> plainComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") return std::nullopt;
        if (!part.empty()) parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// Resolves the existing part of an absolute path with realpath and appends the
// rest. A component that exists but cannot be resolved (a dangling symbolic
// link) gives nullopt: writing through it could land anywhere.
std::optional<std::string> resolveExisting(const std::string& path) {
    std::string head = path;
    std::vector<std::string> tail;
    for (;;) {
        if (auto real = realPath(head)) {
            std::string out = *real;
            for (auto it = tail.rbegin(); it != tail.rend(); ++it) out += (out == "/" ? "" : "/") + *it;
            return out;
        }
        if (errno != ENOENT) return std::nullopt;
        struct stat st{};
        if (::lstat(head.c_str(), &st) == 0) return std::nullopt;  // exists, yet does not resolve
        const auto slash = head.find_last_of('/');
        if (slash == std::string::npos || head.size() <= 1) return std::nullopt;
        tail.push_back(head.substr(slash + 1));
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

bool hasPrefixFolder(const std::string& folder, const std::string& path) {
    if (folder == "/") return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

}  // namespace

std::string VornRoot::path() {
    {
        std::lock_guard lock(rootMutex());
        if (!overridePath().empty()) return overridePath();
    }
    if (const char* env = std::getenv("VORN_ROOT"); env && *env) return trimTrailingSlashes(env);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return trimTrailingSlashes(xdg) + "/vorn";
    if (const char* home = std::getenv("HOME"); home && *home) return trimTrailingSlashes(home) + "/.local/share/vorn";
    return "/tmp/vorn";
}

void VornRoot::setPath(std::string folder) {
    std::lock_guard lock(rootMutex());
    overridePath() = folder.empty() ? std::string() : trimTrailingSlashes(std::move(folder));
}

std::string VornRoot::systemFolder() { return path() + "/system"; }
std::string VornRoot::usersFolder() { return path() + "/users"; }
std::string VornRoot::runFolder() { return path() + "/run"; }

Expected<std::string> VornRoot::systemPath(std::string_view containerPath) {
    if (containerPath.empty() || containerPath.front() != '/' || containerPath.find('\0') != std::string_view::npos)
        return makeUnexpected(pathError(EINVAL, containerPath, "system container paths are absolute"));
    auto parts = plainComponents(containerPath);
    if (!parts) return makeUnexpected(pathError(EINVAL, containerPath, "path has \".\" or \"..\" components"));
    std::string out = systemFolder();
    for (const auto& p : *parts) out += "/" + p;
    return out;
}

bool VornRoot::isValidUserName(std::string_view name) {
    // Managed accounts are named like mail addresses ("alice@school.example"):
    // one '@' inside the name is kept, the rest as for any safe name.
    const auto at = name.find('@');
    if (at == std::string_view::npos) return isSafeName(name, 64);
    if (at == 0 || at + 1 == name.size() || name.find('@', at + 1) != std::string_view::npos || name.size() > 255) return false;
    return isSafeName(name.substr(0, at), 255) && isSafeName(name.substr(at + 1), 255);
}

bool VornRoot::isSafeName(std::string_view name, std::size_t maxLength) {
    if (name.empty() || name.size() > maxLength || name.front() == '.' || name.front() == '-') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

Expected<std::string> VornRoot::userLibraryFolder(std::string_view userName) {
    if (!isValidUserName(userName)) return makeUnexpected(pathError(EINVAL, userName, "not a valid user name"));
    return usersFolder() + "/" + std::string(userName) + "/Library";
}

Expected<std::string> VornRoot::ensureRunFolder() {
    const std::string run = runFolder();
    if (auto e = createDirectory(path(), 0755); !e) return makeUnexpected(e.error());
    if (auto e = createDirectory(run, 0700); !e) return makeUnexpected(e.error());
    if (::chmod(run.c_str(), 0700) != 0) return makeUnexpected(posixError(errno, run));
    return run;
}

Expected<void> VornRoot::ensureFolder(const std::string& folder, unsigned mode) {
    if (!isInside(path(), folder)) return makeUnexpected(pathError(EACCES, folder, "folder is outside the root"));
    return createDirectory(folder, static_cast<mode_t>(mode));
}

bool VornRoot::isInside(const std::string& folder, const std::string& p) {
    if (folder.empty() || p.empty()) return false;
    auto resolvedFolder = resolveExisting(folder.front() == '/' ? folder : std::string("./") + folder);
    auto resolvedPath = resolveExisting(p.front() == '/' ? p : std::string("./") + p);
    return resolvedFolder && resolvedPath && hasPrefixFolder(*resolvedFolder, *resolvedPath);
}

Expected<std::string> VornRoot::resolveInside(const std::string& base, std::string_view relative) {
    if (relative.empty()) return makeUnexpected(pathError(EINVAL, relative, "empty path"));
    if (relative.find('\0') != std::string_view::npos) return makeUnexpected(pathError(EINVAL, relative, "path holds a NUL byte"));
    if (relative.front() == '/') return makeUnexpected(pathError(EINVAL, relative, "absolute path not allowed"));
    auto parts = plainComponents(relative);
    if (!parts || parts->empty()) return makeUnexpected(pathError(EINVAL, relative, "path has \".\" or \"..\" components"));
    auto realBase = realPath(base);
    if (!realBase) return makeUnexpected(posixError(errno, base));
    std::string joined = *realBase;
    for (const auto& p : *parts) joined += (joined == "/" ? "" : "/") + p;
    auto resolved = resolveExisting(joined);
    if (!resolved || !hasPrefixFolder(*realBase, *resolved))
        return makeUnexpected(pathError(EACCES, relative, "path leaves its folder"));
    auto realRoot = resolveExisting(path());
    if (!realRoot || !hasPrefixFolder(*realRoot, *resolved))
        return makeUnexpected(pathError(EACCES, relative, "path leaves the root"));
    return *resolved;
}

}  // namespace vorn
