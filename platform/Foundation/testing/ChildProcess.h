// Test support: starting a child process of a process test and waiting for it
// without blocking the run loop.
//
//   pid_t child = vorn::testing::spawnChild({program, "--root", root}, {.in = {}, .out = root + "/out", .err = root + "/err"});
//   EXPECT_EQ(vorn::testing::waitForChildExit(loop, child, 10.0), 15);
#pragma once

#include "Foundation/RunLoop.h"

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace vorn::testing {

// Where the child's standard streams go; an empty path leaves the test's own.
struct ChildFiles {
    std::string in;
    std::string out;
    std::string err;
    bool appendErrors = false;  // several children writing one log
};

// A child's environment: the test's, with `set` ("NAME=value", in place of the test's
// own NAME) and without the variables named in `without`. The test's own environment
// is left as it is: a variable set or unset for one child would reach every later test
// of the binary, and the log reads its level once per process.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& set,
                                                 const std::vector<std::string>& without = {}) {
    auto named = [](std::string_view entry, std::string_view name) {
        return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
    };
    std::vector<std::string> result;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        bool left = false;
        for (const auto& name : without) left = left || named(entry, name);
        for (const auto& assignment : set) left = left || named(entry, std::string_view(assignment).substr(0, assignment.find('=')));
        if (!left) result.emplace_back(entry);
    }
    result.insert(result.end(), set.begin(), set.end());
    return result;
}

// The array posix_spawn takes, pointing into `environment`.
inline std::vector<char*> environmentPointers(std::vector<std::string>& environment) {
    std::vector<char*> pointers;
    for (auto& entry : environment) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `arguments` (the program's path first) with the test's environment
// less the variables named in `withoutVariables`; -1 when it could not be started.
inline pid_t spawnChild(const std::vector<std::string>& arguments, const ChildFiles& files,
                        const std::vector<std::string>& withoutVariables = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!files.in.empty()) posix_spawn_file_actions_addopen(&actions, 0, files.in.c_str(), O_RDONLY, 0);
    if (!files.out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!files.err.empty())
        posix_spawn_file_actions_addopen(&actions, 2, files.err.c_str(),
                                         O_WRONLY | O_CREAT | (files.appendErrors ? O_APPEND : O_TRUNC), 0644);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto environment = childEnvironment({}, withoutVariables);
    auto envp = environmentPointers(environment);
    pid_t child = -1;
    if (argv[0] == nullptr || ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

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
