// The one folder all persistent state lives under, and its layout:
//
//   <root>/system/...              the system container: "/Library/X" is <root>/system/Library/X
//   <root>/users/<name>/Library/   a user's library folder
//   <root>/run/                    service sockets (mode 0700)
//
// The root is, in order: the folder set with setPath (programs pass their
// "--root DIR" here), $VORN_ROOT, $XDG_DATA_HOME/vorn, $HOME/.local/share/vorn.
//
//   VornRoot::setPath(options.root);
//   auto file = VornRoot::systemPath("/Library/StudentConfiguration.plist");
//   auto safe = VornRoot::resolveInside(*cacheFolder, nameFromRequest);  // refuses "..", "/x", symlink escapes
//
// Thread-safe. Paths are returned as text; nothing here creates folders
// except ensureRunFolder and ensureFolder.
#pragma once

#include "Foundation/Error.h"

#include <string>
#include <string_view>

namespace vorn {

class VornRoot {
public:
    static std::string path();
    static void setPath(std::string folder);  // empty: back to the environment's choice

    static std::string systemFolder();  // <root>/system
    static std::string usersFolder();   // <root>/users
    static std::string runFolder();     // <root>/run

    // A system-container path ("/Library/X") inside <root>/system; EINVAL for a
    // path that is not absolute or has "." or ".." components.
    static Expected<std::string> systemPath(std::string_view containerPath);

    // <root>/users/<name>/Library; EINVAL for a user name that is not valid.
    static Expected<std::string> userLibraryFolder(std::string_view userName);

    // Letters, digits, '.', '_' and '-', 1 to 64 characters, not starting with '.' or '-';
    // or a managed account name "local@domain" (one '@', each side such a name, at most 255).
    static bool isValidUserName(std::string_view userName);
    // The same rule with another length: names safe as one file-name component.
    static bool isSafeName(std::string_view name, std::size_t maxLength);

    // Creates <root>/run with mode 0700 (and the root itself) and returns it.
    static Expected<std::string> ensureRunFolder();
    // Creates a folder (with parents) only when it lies inside the root.
    static Expected<void> ensureFolder(const std::string& folder, unsigned mode = 0755);

    // Resolves a relative path that came from outside against base: refuses an
    // empty or absolute path, NUL bytes and "." or ".." components (EINVAL),
    // and any result that leaves base or the root once symbolic links are
    // resolved (EACCES). The result need not exist yet; its existing part is
    // resolved with realpath.
    static Expected<std::string> resolveInside(const std::string& base, std::string_view relative);

    // True when path (resolved as far as it exists) lies inside folder (resolved).
    static bool isInside(const std::string& folder, const std::string& path);
};

}  // namespace vorn
