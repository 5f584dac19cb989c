// The activation file of a lock-screen bundle, <run>/lockscreen/<bundle>.plist
// ({"ActivationContext": {...}}), as the lock-screen host reads it. The file
// holds the teacher's passcode, so it is taken only when it is a regular file
// reached without following a link, owned by the host's user and of mode
// 0600; its contents are never logged or described.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <string>
#include <vector>

class DHLockScreenActivationFile {
public:
    static std::string folder();                              // <run>/lockscreen
    static std::string pathForBundle(const std::string& bundle);
    // The activation context; an error (never the contents) for a file that is refused or unreadable.
    static vorn::Expected<vorn::Dictionary> read(const std::string& path);
    // The bundles that have a file now (names that are not one safe component are skipped).
    static std::vector<std::string> bundlesWithFiles();
    static vorn::Expected<void> remove(const std::string& bundle);
};
