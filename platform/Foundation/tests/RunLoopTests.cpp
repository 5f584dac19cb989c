#include "Foundation/RunLoop.h"
#include "Foundation/TestRunLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using ::testing::ElementsAre;

namespace {

struct RunLoopTest : ::testing::Test {
    TestRunLoop loop;
    double start = loop.now();
    std::vector<std::string> fired;

    Task record(std::string name) {
        return [this, name] { fired.push_back(name + "@" + std::to_string(int((loop.now() - start) * 1000 + 0.5))); };
    }
};

// What a caller debouncing a burst of changes writes: each call restarts the wait.
struct Debouncer {
    RunLoop& loop;
    double delay;
    Task action;
    TimerHandle pending;
    void call() {
        pending.cancel();
        pending = loop.after(delay, action);
    }
};

}  // namespace

TEST_F(RunLoopTest, DebounceFiresOnceAfterTheLastCall) {
    Debouncer debounce{loop, 1.0, record("save"), {}};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) loop.advanceBy(0.3);
        debounce.call();
    }
    loop.advanceBy(0.999);
    EXPECT_TRUE(fired.empty());
    loop.advanceBy(0.001);
    EXPECT_THAT(fired, ElementsAre("save@1600"));
    loop.advanceBy(10);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(RunLoopTest, TimersRunInDueOrderAndEqualDueTimesKeepSchedulingOrder) {
    loop.after(2.0, record("late"));
    loop.after(1.0, record("a"));
    loop.after(1.0, record("b"));
    loop.after(0.5, record("early"));
    loop.after(1.0, record("c"));
    loop.advanceBy(3.0);
    EXPECT_THAT(fired, ElementsAre("early@500", "a@1000", "b@1000", "c@1000", "late@2000"));
    EXPECT_DOUBLE_EQ(loop.now() - start, 3.0);
}

TEST_F(RunLoopTest, AdvanceRunsTimersScheduledInsideTheWindowOnlyWhenDue) {
    loop.after(1.0, [&] {
        record("first")();
        loop.after(0.5, record("inside"));
        loop.after(5.0, record("outside"));
        loop.post(record("posted"));
    });
    loop.advanceBy(2.0);
    EXPECT_THAT(fired, ElementsAre("first@1000", "posted@1000", "inside@1500"));
    loop.advanceBy(4.0);
    EXPECT_THAT(fired.back(), "outside@6000");
}

TEST_F(RunLoopTest, RepeatingTimerFiresAtEachIntervalUntilCancelledFromItsCallback) {
    int count = 0;
    TimerHandle timer;
    timer = loop.every(1.0, [&] {
        record("tick")();
        if (++count == 3) timer.cancel();
    }, 0.5);
    loop.advanceBy(10.0);
    EXPECT_THAT(fired, ElementsAre("tick@500", "tick@1500", "tick@2500"));
    EXPECT_FALSE(timer.isValid());
}

TEST_F(RunLoopTest, CancelledDelayedCallsNeverFire) {
    using Schedule = std::function<TimerHandle(RunLoopTest&, Task)>;
    const std::pair<const char*, Schedule> cases[] = {
        {"before it is due",
         [](RunLoopTest& t, Task task) {
             TimerHandle h = t.loop.after(1.0, std::move(task));
             t.loop.advanceBy(0.5);
             h.cancel();
             return h;
         }},
        {"by a timer due at the same time, scheduled first",
         [](RunLoopTest& t, Task task) {
             auto h = std::make_shared<TimerHandle>();
             t.loop.after(1.0, [h] { h->cancel(); });
             *h = t.loop.after(1.0, std::move(task));
             return *h;
         }},
        {"from another thread",
         [](RunLoopTest& t, Task task) {
             TimerHandle h = t.loop.after(1.0, std::move(task));
             std::thread([h]() mutable { h.cancel(); }).join();
             return h;
         }},
        {"twice",
         [](RunLoopTest& t, Task task) {
             TimerHandle h = t.loop.after(1.0, std::move(task));
             h.cancel();
             h.cancel();
             return h;
         }},
    };
    for (const auto& [name, schedule] : cases) {
        SCOPED_TRACE(name);
        fired.clear();
        TimerHandle handle = schedule(*this, record("cancelled"));
        loop.advanceBy(5.0);
        EXPECT_TRUE(fired.empty());
        EXPECT_FALSE(handle.isValid());
    }
}

TEST_F(RunLoopTest, HandleReportsValidOnlyWhileScheduled) {
    TimerHandle none;
    EXPECT_FALSE(none.isValid());
    none.cancel();  // harmless
    TimerHandle once = loop.after(1.0, [] {});
    EXPECT_TRUE(once.isValid());
    loop.advanceBy(1.0);
    EXPECT_FALSE(once.isValid());

    TimerHandle outlived;
    {
        RunLoop other(std::make_shared<ManualClock>());
        outlived = other.after(1.0, [] {});
        EXPECT_TRUE(outlived.isValid());
    }
    EXPECT_FALSE(outlived.isValid());
    outlived.cancel();
}

TEST_F(RunLoopTest, RunUntilIdleRunsChainedTasksButDoesNotMoveTheClock) {
    loop.post([&] { loop.post([&] { loop.post(record("third")); }); });
    loop.after(0.001, record("timer"));
    loop.runUntilIdle();
    EXPECT_THAT(fired, ElementsAre("third@0"));
    EXPECT_DOUBLE_EQ(loop.now(), start);
}

TEST_F(RunLoopTest, TaskPostedFromBackgroundThreadRunsOnTheMainLoop) {
    std::atomic<bool> backgroundIsMain{true};
    bool ranOnMain = false;
    std::thread::id ranOn;
    std::thread worker([&] {
        backgroundIsMain = RunLoop::isMainThread();
        RunLoop::main().post([&] {
            ranOnMain = RunLoop::isMainThread();
            ranOn = std::this_thread::get_id();
        });
    });
    worker.join();
    EXPECT_FALSE(backgroundIsMain);
    loop.runUntilIdle();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(RunLoopTest, TestLoopReplacesMainForItsLifetimeAndNests) {
    EXPECT_EQ(&RunLoop::main(), &loop);
    EXPECT_TRUE(RunLoop::isMainThread());
    EXPECT_EQ(RunLoop::current(), &loop);
    {
        TestRunLoop inner;
        EXPECT_EQ(&RunLoop::main(), &inner);
    }
    EXPECT_EQ(&RunLoop::main(), &loop);
}

TEST_F(RunLoopTest, WatchReportsReadableUntilCancelled) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<std::string> got;
    WatchHandle first = loop.watch(fds[0], WatchEvents::Readable, [&](WatchEvents) {
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        got.push_back(std::string("first:") + c);
    });
    // A second watch on the same descriptor is served too.
    WatchHandle second = loop.watch(fds[0], WatchEvents::Readable, [&](WatchEvents) { got.push_back("second"); });
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    second.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(got.empty());

    ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.runUntilIdle();
    EXPECT_THAT(got, ElementsAre("first:x"));

    first.cancel();
    EXPECT_FALSE(first.isValid());
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    loop.runUntilIdle();
    EXPECT_EQ(got.size(), 1u);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(RunLoopTest, WatchSeesWritableAndTheHangUpOfThePeer) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<WatchEvents> writer, reader;
    WatchHandle w = loop.watch(fds[1], WatchEvents::Writable, [&](WatchEvents e) {
        writer.push_back(e);
        w.cancel();
    });
    WatchHandle r = loop.watch(fds[0], WatchEvents::ReadWrite, [&](WatchEvents e) {
        reader.push_back(e);
        r.cancel();
    });
    loop.runUntilIdle();
    ASSERT_EQ(writer.size(), 1u);
    EXPECT_TRUE(contains(writer[0], WatchEvents::Writable));
    EXPECT_TRUE(reader.empty());  // nothing to read, and a read end is never writable

    close(fds[1]);
    loop.runUntilIdle();
    ASSERT_EQ(reader.size(), 1u);
    EXPECT_TRUE(contains(reader[0], WatchEvents::Readable));
    close(fds[0]);
}

TEST(RunLoopRealClock, TimerfdWakesTheLoopAndStopEndsRunFromAnotherThread) {
    RunLoop loop;
    bool fired = false;
    loop.after(0.005, [&] { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 10.0));

    std::promise<void> running;
    std::thread runner([&] {
        loop.post([&] { running.set_value(); });
        loop.run();
    });
    ASSERT_EQ(running.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    loop.stop();  // run() is blocked in epoll by now: stop must wake it
    runner.join();
}
