// Shared pieces of the KIP tests: a fresh temporary root per test and child
// processes whose output lines are read without blocking.
#pragma once

#include "Foundation/FileUtilities.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "Foundation/testing/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace vorn::test {

class TemporaryRoot {
public:
    TemporaryRoot() {
        char pattern[] = "/tmp/kip-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
        VornRoot::setPath(path_);
    }
    ~TemporaryRoot() {
        VornRoot::setPath({});
        removeItem(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A child process with its stdout on a pipe; killed and reaped on destruction.
// `ownSession`: the child starts a session of its own, away from the test's
// terminal and process group (UI hosts). `environment`: "NAME=value" settings
// for the child only (vorn::testing::childEnvironment).
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> arguments, bool ownSession = false,
                          const std::vector<std::string>& environment = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        auto childEnvironment = vorn::testing::childEnvironment(environment);
        auto envp = vorn::testing::environmentPointers(childEnvironment);
        if (::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~ChildProcess() {
        kill();
        if (out_ >= 0) ::close(out_);
    }
    pid_t pid() const { return pid_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The next whole output line, if one has arrived.
    std::optional<std::string> line() {
        readAvailable();
        auto end = pending_.find('\n');
        if (end == std::string::npos) return std::nullopt;
        std::string first = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return first;
    }
    // Runs the loop until a line arrives (at most 10 s of real time).
    std::string waitForLine(RunLoop& loop) {
        std::optional<std::string> got;
        loop.runUntil([&] {
            if (!got) got = line();
            return got.has_value();
        }, 10.0);
        return got.value_or("<no output>");
    }

    // The exit status once the child has ended by itself (at most 10 s of real time), or -1.
    int exitStatus(RunLoop& loop) {
        int status = 0;
        pid_t done = 0;
        loop.runUntil([&] {
            readAvailable();
            if (done == 0) done = ::waitpid(pid_, &status, WNOHANG);
            return done != 0;
        }, 10.0);
        if (done != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return pending_; }

    // Everything the child prints until it exits (at most 10 s of real time).
    std::string outputUntilExit(RunLoop& loop) {
        loop.runUntil([&] {
            readAvailable();
            return ended_;
        }, 10.0);
        return pending_;
    }

private:
    void readAvailable() {
        char buffer[1024];
        ssize_t n;
        while ((n = ::read(out_, buffer, sizeof buffer)) > 0) pending_.append(buffer, std::size_t(n));
        if (n == 0) ended_ = true;
    }
    bool ended_ = false;
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace vorn::test
