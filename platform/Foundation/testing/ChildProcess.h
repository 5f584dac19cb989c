// Test support: waiting for a child process of a process test without blocking
// the run loop.
//
//   pid_t child = ...;  // posix_spawn
//   EXPECT_EQ(vorn::testing::waitForChildExit(loop, child, 10.0), 15);
#pragma once

#include "Foundation/RunLoop.h"

#include <csignal>
#include <optional>
#include <sys/wait.h>

namespace vorn::testing {

// The child's exit status, or nullopt (after killing it) when it did not exit
// within `seconds`; -1 when it ended by a signal. `child` is reset either way.
// A pid of 0 or below names no child of ours and is never signalled (kill(-1)
// would reach every process the user may signal).
inline std::optional<int> waitForChildExit(RunLoop& loop, pid_t& child, double seconds) {
    if (child <= 0) {
        child = -1;
        return std::nullopt;
    }
    int status = 0;
    bool exited = false;
    loop.runUntil([&] { return exited = exited || ::waitpid(child, &status, WNOHANG) == child; }, seconds);
    if (!exited) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    child = -1;
    if (!exited) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vorn::testing
