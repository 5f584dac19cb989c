// Waiting for a child process of a process test without blocking the run loop.
#pragma once

#include "Foundation/RunLoop.h"

#include <csignal>
#include <optional>
#include <sys/wait.h>

namespace puptest {

// The child's exit status, or nullopt (after killing it) when it did not exit
// within `seconds`; -1 when it ended by a signal. `child` is reset either way.
inline std::optional<int> waitForChildExit(vorn::RunLoop& loop, pid_t& child, double seconds) {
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

}  // namespace puptest
