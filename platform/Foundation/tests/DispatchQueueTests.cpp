#include "Foundation/DispatchQueue.h"
#include "Foundation/TestRunLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace vorn;
using ::testing::ElementsAre;

namespace {

struct DispatchQueueTest : ::testing::Test {
    TestRunLoop loop;
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::makeSerial("com.quorvin.test.serial");
};

}  // namespace

TEST_F(DispatchQueueTest, SerialQueueRunsInOrderOnItsOwnThread) {
    std::vector<int> order;  // touched only by the queue's thread until drain()
    std::vector<std::thread::id> threads;
    std::atomic<bool> wasCurrent{true};
    wasCurrent = queue->isCurrent();
    for (int i = 0; i < 50; ++i)
        queue->async([&, i] {
            if (!queue->isCurrent() || RunLoop::isMainThread()) order.push_back(-1);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    queue->drain();
    EXPECT_FALSE(wasCurrent);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    for (auto id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST_F(DispatchQueueTest, WorkHopsBackToTheMainQueue) {
    std::vector<std::string> log;
    queue->async([&] {
        DispatchQueue::main().async([&] {
            log.push_back(RunLoop::isMainThread() && DispatchQueue::main().isCurrent() ? "main" : "elsewhere");
        });
    });
    queue->drain();
    EXPECT_TRUE(log.empty());  // nothing runs on the main queue until the main loop does
    DispatchQueue::main().drain();
    EXPECT_THAT(log, ElementsAre("main"));
}

TEST_F(DispatchQueueTest, AsyncAfterWaitsOnTheMainClockThenRunsOnTheQueue) {
    std::atomic<int> ran{0};
    std::atomic<bool> onQueue{false};
    queue->asyncAfter(1.0, [&] {
        onQueue = queue->isCurrent();
        ++ran;
    });
    TimerHandle cancelled = queue->asyncAfter(1.0, [&] { ran += 100; });
    cancelled.cancel();

    loop.advanceBy(0.9);
    queue->drain();
    EXPECT_EQ(ran, 0);
    loop.advanceBy(0.1);
    queue->drain();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(onQueue);
    loop.advanceBy(5);
    queue->drain();
    EXPECT_EQ(ran, 1);
}

TEST_F(DispatchQueueTest, SyncWaitsForTheTaskAndRunsInlineWhenAlreadyOnTheQueue) {
    int value = 0;
    queue->sync([&] {
        queue->sync([&] { value = 1; });  // would deadlock if it queued behind itself
        value *= 2;
    });
    EXPECT_EQ(value, 2);

    bool inline_ = false;
    DispatchQueue::main().sync([&] { inline_ = RunLoop::isMainThread(); });
    EXPECT_TRUE(inline_);
}

TEST_F(DispatchQueueTest, MainQueueSyncFromBackgroundRunsOnTheMainLoop) {
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    queue->async([&] {
        DispatchQueue::main().sync([&] { ranOnMain = RunLoop::isMainThread(); });
        done = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return done.load(); }, 10.0));
    EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatchQueueTest, DestroyingASerialQueueRunsWhatWasQueuedAndJoins) {
    auto counter = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 100; ++i) queue->async([counter] { ++*counter; });
    queue.reset();
    EXPECT_EQ(*counter, 100);
}

TEST_F(DispatchQueueTest, SerialQueueMayBeReleasedByItsOwnTask) {
    std::atomic<bool> ran{false};
    std::promise<void> released;
    queue->async([self = queue, released = released.get_future().share(), &ran]() mutable {
        released.wait();
        self.reset();  // the last reference: the queue ends from its own thread
        ran = true;
    });
    queue.reset();
    released.set_value();
    EXPECT_TRUE(loop.runUntil([&] { return ran.load(); }, 10.0));
}

TEST(GlobalQueue, RunsTasksConcurrently) {
    // Two tasks that each wait for the other can only both finish when they
    // run at the same time; the wait is bounded so a serial pool fails, not hangs.
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> metPartner{0};
    auto meet = [&] {
        std::unique_lock lock(mutex);
        ++arrived;
        cv.notify_all();
        if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 2; })) ++metPartner;
    };
    DispatchQueue::global().async(meet);
    DispatchQueue::global().async(meet);
    DispatchQueue::global().drain();
    EXPECT_EQ(metPartner, 2);
    EXPECT_FALSE(DispatchQueue::global().isCurrent());
}
