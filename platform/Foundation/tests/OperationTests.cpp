#include "Foundation/BlockOperation.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TestRunLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Log = std::vector<std::string>;

// An operation whose work ends later, the way network or IPC work does: it
// finishes `duration` seconds after it starts, or at once when cancelled.
class TimedOperation : public Operation {
public:
    TimedOperation(std::string name, double duration, Log& log) : duration_(duration), log_(log) {
        setName(std::move(name));
    }
    void cancel() override {
        Operation::cancel();
        if (isExecuting()) {
            timer_.cancel();
            log_.push_back(name() + " cancelled@" + stamp());
            finish();
        }
    }
    void finishTwice() {
        finish();
        finish();
    }

protected:
    bool isAsynchronous() const override { return true; }
    void main() override {
        log_.push_back(name() + " start@" + stamp());
        timer_ = RunLoop::main().after(duration_, [weak = weak_from_this()] {
            auto self = std::static_pointer_cast<TimedOperation>(weak.lock());
            if (!self) return;
            self->log_.push_back(self->name() + " end@" + self->stamp());
            self->finish();
        });
    }

private:
    std::string stamp() const { return std::to_string(int(RunLoop::main().now() - 1000.0 + 0.5)); }
    double duration_;
    Log& log_;
    TimerHandle timer_;
};

struct OperationTest : ::testing::Test {
    TestRunLoop loop;  // clock starts at 1000
    Log log;
    OperationQueue queue{"com.quorvin.test.operations"};

    std::shared_ptr<TimedOperation> timed(std::string name, double duration) {
        return std::make_shared<TimedOperation>(std::move(name), duration, log);
    }
    std::shared_ptr<Operation> block(std::string name) {
        auto op = std::make_shared<BlockOperation>([this, name] { log.push_back(name); });
        op->setName(name);
        return op;
    }
};

}  // namespace

TEST_F(OperationTest, SynchronousOperationRunsOnALaterMainLoopTurnThroughItsStates) {
    Operation::State during = Operation::State::Ready;
    bool onMain = false;
    int completions = 0;
    std::shared_ptr<Operation> op;
    op = std::make_shared<BlockOperation>([&] {
        during = op->state();
        onMain = RunLoop::isMainThread();
    });
    op->setCompletionBlock([&] { ++completions; });
    EXPECT_TRUE(op->isReady());
    queue.addOperation(op);
    EXPECT_EQ(op->state(), Operation::State::Ready);  // never inside addOperation
    EXPECT_EQ(queue.operationCount(), 1u);
    loop.runUntilIdle();
    EXPECT_EQ(during, Operation::State::Executing);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->isReady());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(queue.operationCount(), 0u);

    queue.addOperation(op);  // a finished operation does not run again
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
}

TEST_F(OperationTest, DependenciesOrderWorkAcrossTwoQueues) {
    OperationQueue other("com.quorvin.test.other");
    auto fetch = timed("fetch", 1.0);
    auto parse = timed("parse", 2.0);
    auto apply = block("apply");
    parse->addDependency(fetch);
    apply->addDependency(parse);
    apply->addDependency(fetch);
    EXPECT_FALSE(apply->isReady());
    // Added last-first, and split over two queues.
    other.addOperation(apply);
    queue.addOperation(parse);
    other.addOperation(fetch);
    loop.advanceBy(10.0);
    EXPECT_THAT(log, ElementsAre("fetch start@0", "fetch end@1", "parse start@1", "parse end@3", "apply"));
    EXPECT_EQ(queue.operationCount() + other.operationCount(), 0u);
}

TEST_F(OperationTest, MaxConcurrencyLimitsHowManyExecuteAtOnce) {
    queue.setMaxConcurrentOperationCount(2);
    for (const char* name : {"a", "b", "c"}) queue.addOperation(timed(name, 1.0));
    loop.runUntilIdle();
    EXPECT_THAT(log, ElementsAre("a start@0", "b start@0"));
    loop.advanceBy(5.0);
    EXPECT_THAT(log, ElementsAre("a start@0", "b start@0", "a end@1", "b end@1", "c start@1", "c end@2"));
}

TEST_F(OperationTest, SuspendedQueueStartsNothingUntilResumed) {
    queue.setSuspended(true);
    queue.addOperation(block("one"));
    loop.advanceBy(1.0);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(queue.operationCount(), 1u);
    queue.setSuspended(false);
    loop.runUntilIdle();
    EXPECT_THAT(log, ElementsAre("one"));
}

TEST_F(OperationTest, CancellationEndsOperationsWithoutRunningTheirWork) {
    struct Case {
        const char* name;
        std::function<void(OperationTest&)> run;
        Log expected;
    };
    const Case cases[] = {
        {"cancelled before it starts: finished, completion called, dependent still runs",
         [](OperationTest& t) {
             auto op = t.block("cancelled");
             auto after = t.block("after");
             after->addDependency(op);
             op->setCompletionBlock([&t] { t.log.push_back("completion"); });
             t.queue.addOperation(op);
             t.queue.addOperation(after);
             op->cancel();
             t.loop.runUntilIdle();
             EXPECT_TRUE(op->isFinished());
             EXPECT_TRUE(op->isCancelled());
         },
         {"completion", "after"}},
        {"cancelled while waiting on a dependency: ends without waiting",
         [](OperationTest& t) {
             auto slow = t.timed("slow", 5.0);
             auto waiting = t.block("waiting");
             waiting->addDependency(slow);
             t.queue.addOperation(slow);
             t.queue.addOperation(waiting);
             t.loop.advanceBy(1.0);
             waiting->cancel();
             t.loop.runUntilIdle();
             EXPECT_TRUE(waiting->isFinished());
             slow->cancel();
         },
         {"slow start@0", "slow cancelled@1"}},
        {"cancelAllOperations: executing ones stop, waiting ones never start",
         [](OperationTest& t) {
             t.queue.setMaxConcurrentOperationCount(1);
             t.queue.addOperation(t.timed("running", 5.0));
             t.queue.addOperation(t.timed("queued", 5.0));
             t.loop.advanceBy(1.0);
             t.queue.cancelAllOperations();
             t.loop.advanceBy(10.0);
             EXPECT_EQ(t.queue.operationCount(), 0u);
         },
         {"running start@0", "running cancelled@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        loop.manualClock().set(1000.0);  // each case stamps from zero; none leaves timers behind
        c.run(*this);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(OperationTest, AnOperationEndsExactlyOnce) {
    int completions = 0, observed = 0;
    auto op = timed("once", 1.0);
    op->setCompletionBlock([&] { ++completions; });
    op->addFinishObserver([&](Operation&) { ++observed; });
    queue.addOperation(op);
    loop.runUntilIdle();
    op->finishTwice();
    loop.advanceBy(2.0);  // its own timer also tries to end it
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationTest, OperationFinishedOnAnotherThreadLeavesTheQueue) {
    struct Offloaded : Operation {
        std::shared_ptr<DispatchQueue> worker = DispatchQueue::makeSerial("com.quorvin.test.worker");
        bool isAsynchronous() const override { return true; }
        void main() override {
            worker->async([self = shared_from_this(), this] { finish(); });
        }
    };
    auto op = std::make_shared<Offloaded>();
    queue.addOperation(op);
    EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(10.0));
    EXPECT_TRUE(op->isFinished());
}
