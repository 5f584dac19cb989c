#include "Foundation/DispatchProcessSource.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

using namespace vorn;

namespace {

// A child that waits until it is killed; killed and reaped by the test.
pid_t spawnSleeper() {
    char sleep[] = "/bin/sleep", seconds[] = "60";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

void killAndReap(pid_t pid) {
    ASSERT_GT(pid, 0);  // never 0 or -1, which would reach other processes
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(DispatchProcessSource, FiresOnceWhenTheProcessEnds) {
    TestRunLoop loop;
    pid_t child = spawnSleeper();
    ASSERT_GT(child, 0);
    auto source = DispatchProcessSource::make(child);
    ASSERT_TRUE(source) << source.error().description();
    int fired = 0;
    (*source)->setEventHandler([&] { ++fired; });
    (*source)->resume();
    loop.runUntilIdle();
    EXPECT_EQ(fired, 0);
    killAndReap(child);
    EXPECT_TRUE(loop.runUntil([&] { return fired > 0; }, 10.0));
    loop.runUntilIdle();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE((*source)->isCancelled());
}

TEST(DispatchProcessSource, ACancelledSourceNeverFires) {
    TestRunLoop loop;
    pid_t child = spawnSleeper();
    ASSERT_GT(child, 0);
    auto source = DispatchProcessSource::make(child);
    ASSERT_TRUE(source);
    int fired = 0;
    (*source)->setEventHandler([&] { ++fired; });
    (*source)->resume();
    (*source)->cancel();
    killAndReap(child);
    loop.runUntilIdle();
    EXPECT_EQ(fired, 0);
}

TEST(DispatchProcessSource, AProcessThatEndedBeforeResumeFiresAtOnce) {
    TestRunLoop loop;
    pid_t child = spawnSleeper();
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);  // a zombie, not yet reaped
    auto source = DispatchProcessSource::make(child);
    ASSERT_TRUE(source);
    int fired = 0;
    (*source)->setEventHandler([&] { ++fired; });
    (*source)->resume();
    loop.runUntilIdle();
    EXPECT_EQ(fired, 1);
    ::waitpid(child, nullptr, 0);
}

TEST(DispatchProcessSource, NoSourceForAGoneOrNonPositivePid) {
    TestRunLoop loop;
    pid_t child = spawnSleeper();
    ASSERT_GT(child, 0);
    killAndReap(child);
    for (pid_t pid : {pid_t(0), pid_t(-1), child}) {
        auto source = DispatchProcessSource::make(pid);
        ASSERT_FALSE(source) << pid;
        EXPECT_TRUE(source.error().is(kPOSIXErrorDomain, ESRCH)) << pid << ": " << source.error().description();
    }
}
