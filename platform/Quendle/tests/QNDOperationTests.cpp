#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"
#include "Quendle/QNDBlockOperationObserver.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperation.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDQueueFunctions.h"
#include "Quendle/QNDSerialOperationQueue.h"
#include "Quendle/QNDTaskOperation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Events = std::vector<std::string>;

// Ends when told to, or with 404 when cancelled while running.
class ManualOperation : public QNDOperation {
public:
    explicit ManualOperation(Events* events = nullptr, std::string name = "op") : events_(events) { setName(name); }
    void cancel() override {
        QNDOperation::cancel();
        if (isExecuting()) endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    }

protected:
    bool isAsynchronous() const override { return true; }
    void main() override {
        if (events_) events_->push_back(name() + " runs");
    }

private:
    Events* events_;
};

class Result : public vorn::Coding {
public:
    VORN_CODABLE(Result)
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}
};

struct OperationTest : ::testing::Test {
    vorn::TestRunLoop loop;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    Events events;

    void record(QNDOperation& op, unsigned mask) {
        op.addTarget(
            owner,
            [this](QNDOperation& o) {
                std::string e = !o.isEnded() ? (o.isExecuting() && o.completedUnitCount() == 0 && o.totalUnitCount() == 0
                                                    ? "started"
                                                    : "progress " + std::to_string(o.completedUnitCount()) + "/" +
                                                          std::to_string(o.totalUnitCount()))
                                             : (o.error() ? "failed " + std::to_string(o.error()->code) : "succeeded");
                events.push_back(e);
            },
            mask);
    }
};

TEST_F(OperationTest, EventMasksSelectWhichTargetsHearTheEnd) {
    struct Case {
        unsigned mask;
        bool fail;
        Events expected;
    };
    const std::vector<Case> cases = {
        {QNDOperationEventFinished, false, {"succeeded"}},
        {QNDOperationEventFinished, true, {"failed 7"}},
        {QNDOperationEventFailed, false, {}},
        {QNDOperationEventFailed, true, {"failed 7"}},
        {QNDOperationEventStarted | QNDOperationEventFinished, false, {"started", "succeeded"}},
        {QNDOperationEventProgress, false, {"progress 1/2"}},
    };
    for (const auto& c : cases) {
        events.clear();
        QNDOperationQueue queue;
        auto op = std::make_shared<ManualOperation>();
        record(*op, c.mask);
        queue.addOperation(op);
        loop.runUntilIdle();
        op->setTotalUnitCount(2);  // progress 0/2 is reported to progress targets too
        events.erase(std::remove(events.begin(), events.end(), "progress 0/2"), events.end());
        op->setCompletedUnitCount(1);
        if (c.fail) op->endOperationWithError(vorn::Error("Test", 7));
        else op->endOperationWithResultObject(std::make_shared<Result>());
        loop.runUntilIdle();
        EXPECT_EQ(events, c.expected) << "mask " << c.mask << " fail " << c.fail;
    }
}

TEST_F(OperationTest, EndsExactlyOnceAndASecondEndIsLoggedAndIgnored) {
    vorn::LogCapture capture;
    QNDOperationQueue queue;
    auto op = std::make_shared<ManualOperation>();
    record(*op, QNDOperationEventFinished);
    queue.addOperation(op);
    loop.runUntilIdle();
    auto result = std::make_shared<Result>();
    op->endOperationWithResultObject(result);
    op->endOperationWithError(vorn::Error("Test", 1));
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("succeeded"));
    EXPECT_EQ(op->resultObject(), result);
    EXPECT_FALSE(op->error());
    EXPECT_TRUE(op->isFinished());
    EXPECT_TRUE(capture.containsSubstring("second end"));
    ASSERT_TRUE(op->startDate() && op->finishDate());
    EXPECT_LE(op->startDate()->timeIntervalSinceReferenceDate(), op->finishDate()->timeIntervalSinceReferenceDate());
}

TEST_F(OperationTest, CancelledBeforeStartEndsWith404WithoutRunning) {
    QNDOperationQueue queue;
    auto op = std::make_shared<ManualOperation>(&events);
    record(*op, QNDOperationEventFinished);
    op->cancel();
    queue.addOperation(op);
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("failed 404"));
    EXPECT_FALSE(op->startDate());
}

TEST_F(OperationTest, SynchronousMainThatDoesNotEndEndsWithoutResult) {
    struct Sync : QNDOperation {
        void main() override {}
    };
    QNDOperationQueue queue;
    auto op = std::make_shared<Sync>();
    record(*op, QNDOperationEventFinished);
    queue.addOperation(op);
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("succeeded"));
    EXPECT_EQ(op->resultObject(), nullptr);
}

TEST_F(OperationTest, TargetsOfAVanishedOwnerAreSkippedAndLateEndTargetsStillHear) {
    QNDOperationQueue queue;
    auto op = std::make_shared<ManualOperation>();
    auto shortLived = std::make_shared<int>(1);
    op->addTarget(shortLived, [this](QNDOperation&) { events.push_back("gone owner"); }, QNDOperationEventFinished);
    shortLived.reset();
    queue.addOperation(op);
    loop.runUntilIdle();
    op->endOperationWithResultObject();
    record(*op, QNDOperationEventFinished);
    EXPECT_THAT(events, IsEmpty());  // never inside addTarget
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("succeeded"));
}

TEST_F(OperationTest, UnchangedUnitCountsReportNoProgress) {
    auto op = std::make_shared<ManualOperation>();
    int progress = 0;
    op->addTarget(owner, [&](QNDOperation&) { ++progress; }, QNDOperationEventProgress);
    op->setTotalUnitCount(10);
    op->setCompletedUnitCount(3);
    op->setTotalUnitCount(10);
    op->setCompletedUnitCount(3);
    EXPECT_EQ(progress, 2);
}

TEST_F(OperationTest, BlockObserverHearsStartAndFinish) {
    QNDOperationQueue queue;
    auto op = std::make_shared<ManualOperation>();
    auto observer = std::make_shared<QNDBlockOperationObserver>();
    observer->setDidStart([this](QNDOperation&) { events.push_back("start"); });
    observer->setDidFinish([this](QNDOperation&) { events.push_back("finish"); });
    op->addObserver(observer);
    queue.addOperation(op);
    loop.runUntilIdle();
    op->endOperationWithResultObject();
    EXPECT_THAT(events, ElementsAre("start", "finish"));
}

TEST_F(OperationTest, SerialQueueRunsOneAtATimeAndDependenciesCrossQueues) {
    QNDSerialOperationQueue serial("serial");
    QNDOperationQueue other("other");
    auto a = std::make_shared<ManualOperation>(&events, "a");
    auto b = std::make_shared<ManualOperation>(&events, "b");
    auto c = std::make_shared<ManualOperation>(&events, "c");
    qnd_addDependencies(c, {a});  // c waits for a, which runs on the serial queue
    serial.addOperations({a, b}, false);
    other.addOperation(c);
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("a runs"));
    a->endOperationWithResultObject();
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("a runs", "b runs", "c runs"));
}

TEST_F(OperationTest, ConcurrencyLimitHoldsBackTheRest) {
    QNDOperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    std::vector<std::shared_ptr<ManualOperation>> ops;
    for (int i = 0; i < 4; ++i) {
        ops.push_back(std::make_shared<ManualOperation>(&events, std::to_string(i)));
        queue.addOperation(ops.back());
    }
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("0 runs", "1 runs"));
    ops[1]->endOperationWithResultObject();
    loop.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("0 runs", "1 runs", "2 runs"));
}

TEST_F(OperationTest, PerformBlockOnMainRunLoopRunsLaterNeverInline) {
    bool ran = false;
    qnd_performBlockOnMainRunLoop([&] { ran = true; });
    EXPECT_FALSE(ran);
    loop.runUntilIdle();
    EXPECT_TRUE(ran);
    QNDAssertIsQueue(QNDGetQuendleQueue());  // the main queue, which this test runs on
}

TEST(QNDAssertIsQueueDeathTest, AbortsOffTheQueue) {
    vorn::TestRunLoop loop;
    auto queue = vorn::DispatchQueue::makeSerial("com.quorvin.test.other");
    EXPECT_DEATH(QNDAssertIsQueue(*queue), "must be called on the queue com.quorvin.test.other");
}

class Request : public vorn::Coding {
public:
    VORN_CODABLE(Request)
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}
};

TEST(QNDTaskOperationTest, FrameworkValidationNeedsARequest) {
    std::optional<vorn::Error> error;
    EXPECT_FALSE(QNDTaskOperation::validateRequest(nullptr, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, QNDInvalidParameterError("request"));
    error.reset();
    EXPECT_TRUE(QNDTaskOperation::validateRequest(std::make_shared<Request>(), error));
    EXPECT_FALSE(error);
}

TEST(QNDTaskOperationTest, NotificationsReachTheDelegateAndTravelUpThroughParents) {
    vorn::TestRunLoop loop;
    struct Parent : QNDTaskOperation, QNDTaskOperationNotificationDelegate {
        void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name,
                                              const vorn::Dictionary& info) override {
            postNotification(name, info);
        }
    };
    struct Sink : QNDTaskOperationNotificationDelegate {
        std::vector<std::pair<std::string, vorn::Dictionary>> seen;
        void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name,
                                              const vorn::Dictionary& info) override {
            seen.emplace_back(name, info);
        }
    };
    auto sink = std::make_shared<Sink>();
    auto outer = std::make_shared<Parent>();
    auto middle = std::make_shared<Parent>();
    auto inner = std::make_shared<QNDTaskOperation>(std::make_shared<Request>());
    outer->setNotificationDelegate(sink);
    middle->setNotificationDelegate(outer);
    inner->setNotificationDelegate(middle);
    inner->postNotification("Changed", {{"Key", 1}});
    ASSERT_EQ(sink->seen.size(), 1u);
    EXPECT_EQ(sink->seen[0].first, "Changed");
    EXPECT_EQ(sink->seen[0].second.integer("Key"), 1);
}

}  // namespace
