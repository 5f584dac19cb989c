// Timer sources and dispatch groups on the manual clock.
#include "Foundation/DispatchGroup.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/DispatchTimerSource.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vorn;

namespace {

struct TimerSourceTest : ::testing::Test {
    TestRunLoop loop;
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::makeSerial("com.quorvin.test.timer");
    std::atomic<int> fired{0};

    std::shared_ptr<DispatchTimerSource> make() {
        auto t = DispatchTimerSource::make(queue);
        t->setEventHandler([this] { ++fired; });
        return t;
    }
    void advance(double s) {
        loop.advanceBy(s);
        DispatchQueue::waitUntilAllIdle();
    }
};

TEST_F(TimerSourceTest, OneShotFiresOnceAtItsTimeAndOnlyOnceResumed) {
    auto t = make();
    t->setTimer(0.2, DispatchTimerSource::kNever, 0.0001);
    advance(1);
    EXPECT_EQ(fired, 0);  // created suspended
    t->setTimer(0.2, DispatchTimerSource::kNever, 0.0001);
    t->resume();
    advance(0.19);
    EXPECT_EQ(fired, 0);
    advance(0.02);
    EXPECT_EQ(fired, 1);
    advance(5);
    EXPECT_EQ(fired, 1);
    EXPECT_DOUBLE_EQ(t->leeway(), 0.0001);
}

TEST_F(TimerSourceTest, RepeatingFiresEveryIntervalFromItsStart) {
    auto t = make();
    t->setTimer(0, 86400, 0);
    t->resume();
    advance(0);
    EXPECT_EQ(fired, 1);  // the first fire comes at once
    advance(86400 * 2);
    EXPECT_EQ(fired, 3);
}

TEST_F(TimerSourceTest, SuspendDiscardsAFireAlreadyQueued) {
    auto t = make();
    std::atomic<bool> release{false};
    queue->async([&] {
        while (!release) std::this_thread::yield();  // hold the queue while the fire is handed over
    });
    t->setTimer(0.1, DispatchTimerSource::kNever, 0);
    t->resume();
    loop.advanceBy(0.2);  // the fire is queued behind the blocker
    t->suspend();
    release = true;
    DispatchQueue::waitUntilAllIdle();
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerSourceTest, ResumedAfterItsTimeFiresAtOnce_CancelStopsForGood) {
    auto t = make();
    t->setTimer(0.1, 0.1, 0);
    t->resume();
    t->suspend();
    advance(1);
    EXPECT_EQ(fired, 0);
    t->resume();
    advance(0);
    EXPECT_EQ(fired, 1);
    t->cancel();
    advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(t->isCancelled());
}

TEST(DispatchGroup, WaitAndNotifyAfterEveryEnterWasLeft) {
    TestRunLoop loop;
    auto queue = DispatchQueue::makeSerial("com.quorvin.test.group");
    DispatchGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i) {
        group.enter();
        queue->async([&] {
            ++done;
            group.leave();
        });
    }
    group.wait();
    EXPECT_EQ(done, 3);
    EXPECT_EQ(group.count(), 0);
    group.leave();  // without an enter: ignored
    EXPECT_EQ(group.count(), 0);
    std::atomic<bool> notified{false};
    group.enter();
    group.notify(*queue, [&] { notified = true; });
    EXPECT_FALSE(group.waitFor(0.001));
    group.leave();
    queue->drain();
    EXPECT_TRUE(notified);
}

TEST(DispatchQueueIdle, WaitsForTasksThatQueueMoreTasks) {
    auto a = DispatchQueue::makeSerial("com.quorvin.test.a");
    auto b = DispatchQueue::makeSerial("com.quorvin.test.b");
    std::atomic<int> ran{0};
    a->async([&] {
        b->async([&] {
            a->async([&] { ++ran; });
            ++ran;
        });
        ++ran;
    });
    DispatchQueue::waitUntilAllIdle();
    EXPECT_EQ(ran, 3);
}

}  // namespace
