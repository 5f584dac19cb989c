// Shared by the lock-screen plug-in's tests: the build's programs, and the
// process-exit watches (pidfds) this test process holds open.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace lockscreen::test {

// The build folder: from CTest's environment, else beside this test program.
inline std::string buildFolder() {
    if (const char* dir = std::getenv("VORN_TEST_BINARY_DIR")) return dir;
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, std::size_t(n)) : std::string();
    return self.substr(0, self.rfind('/')) + "/..";
}

// Open pidfds of this process: each is one live process-exit watch.
inline int openPidfdCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    while (dirent* e = ::readdir(dir)) {
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        char target[256];
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, std::size_t(n)) == "anon_inode:[pidfd]") ++count;
    }
    ::closedir(dir);
    return count;
}

}  // namespace lockscreen::test
