#include "Foundation/ProcessExitSource.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

pid_t spawnTrue() {
    pid_t pid = -1;
    char arg0[] = "true";
    char* argv[] = {arg0, nullptr};
    if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

TEST(ProcessExitSource, RunsOnceWhenTheProcessEndsAndNeverAfterCancel) {
    vorn::TestRunLoop loop;
    pid_t pid = spawnTrue();
    ASSERT_GT(pid, 0);
    int calls = 0;
    auto source = vorn::ProcessExitSource::make(pid, [&] { ++calls; });
    ASSERT_TRUE(source) << source.error().description();
    EXPECT_TRUE(loop.runUntil([&] { return calls > 0; }, 10.0));
    EXPECT_TRUE((*source)->isCancelled());
    loop.runUntilIdle();
    EXPECT_EQ(calls, 1);
    ::waitpid(pid, nullptr, 0);

    pid_t other = spawnTrue();
    ASSERT_GT(other, 0);
    int late = 0;
    auto cancelled = vorn::ProcessExitSource::make(other, [&] { ++late; });
    ASSERT_TRUE(cancelled);
    (*cancelled)->cancel();
    ::waitpid(other, nullptr, 0);
    loop.runUntilIdle();
    EXPECT_EQ(late, 0);
}

TEST(ProcessExitSource, RefusesIdsThatNameNoSingleProcess) {
    vorn::TestRunLoop loop;
    for (pid_t bad : {0, -1}) {
        auto source = vorn::ProcessExitSource::make(bad, [] {});
        ASSERT_FALSE(source);
        EXPECT_TRUE(source.error().is(vorn::kPOSIXErrorDomain, EINVAL));
    }
}

}  // namespace
