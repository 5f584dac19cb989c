#include "Foundation/SignalSource.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <vector>

using namespace vorn;

TEST(SignalSource, DeliversEachSignalOnTheMainLoopAndStopsWhenDestroyed) {
    TestRunLoop loop;
    std::vector<int> received;
    auto source = SignalSource::make({SIGUSR1, SIGUSR2}, [&](int signal) { received.push_back(signal); });
    ASSERT_TRUE(source);
    // Directed at this thread, where the signals are blocked, so only the source sees them.
    pthread_kill(pthread_self(), SIGUSR2);
    EXPECT_TRUE(received.empty());  // nothing runs outside the loop
    loop.runUntil([&] { return received.size() == 1; }, 10.0);
    pthread_kill(pthread_self(), SIGUSR1);
    loop.runUntil([&] { return received.size() == 2; }, 10.0);
    EXPECT_EQ(received, (std::vector<int>{SIGUSR2, SIGUSR1}));

    source->reset();
    pthread_kill(pthread_self(), SIGUSR1);  // still blocked: stays pending, reaches nobody
    loop.runUntilIdle();
    EXPECT_EQ(received.size(), 2u);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGUSR1));
    // Take the pending signal so it cannot outlive the test.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGUSR1);
    int taken = 0;
    sigwait(&one, &taken);
    EXPECT_EQ(taken, SIGUSR1);
}

TEST(SignalSource, AHandlerMayDestroyItsOwnSource) {
    TestRunLoop loop;
    std::unique_ptr<SignalSource> source;
    int calls = 0;
    auto made = SignalSource::make({SIGUSR1}, [&](int) {
        ++calls;
        source.reset();
    });
    ASSERT_TRUE(made);
    source = std::move(*made);
    pthread_kill(pthread_self(), SIGUSR1);
    loop.runUntil([&] { return calls == 1; }, 10.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(source, nullptr);
}
