// The exclusive operation manager: the newest request wins, success only after
// every earlier one finished, refused waiters, and the base class's bookkeeping.
#include "PUPExclusiveOperationManager.h"
#include "PUPTaskOperation.h"

#include "Foundation/TestRunLoop.h"
#include "Quendle/QNDError.h"

#include <gtest/gtest.h>

namespace {

class LongRunningOperation : public QNDOperation {
protected:
    bool isAsynchronous() const override { return true; }
    void main() override {}
};

struct ExclusivityTest : ::testing::Test {
    vorn::TestRunLoop loop;
    std::shared_ptr<PUPExclusiveOperationManager> manager = std::make_shared<PUPExclusiveOperationManager>();
    QNDOperationQueue queue{"test"};
    std::vector<std::string> events;

    std::shared_ptr<LongRunningOperation> started() {
        auto op = std::make_shared<LongRunningOperation>();
        queue.addOperation(op);
        loop.runUntilIdle();
        return op;
    }
    std::shared_ptr<PUPCancellableBlockOperation> request(const std::shared_ptr<QNDOperation>& op, const std::string& name) {
        return manager->requestToMakeOperationExclusive(op, [this, name] { events.push_back(name + " exclusive"); },
                                                        [this, name] { events.push_back(name + " refused"); });
    }
};

TEST_F(ExclusivityTest, NewcomerWaitsUntilTheExclusiveOperationFinished) {
    auto a = started();
    request(a, "A");
    loop.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"A exclusive"});
    auto b = started();
    request(b, "B");
    loop.runUntilIdle();
    EXPECT_TRUE(a->isCancelled());
    EXPECT_EQ(events.size(), 1u);  // A still runs
    EXPECT_EQ(manager->exclusiveOperations().size(), 2u);
    a->endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
    loop.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"A exclusive", "B exclusive"}));
    EXPECT_EQ(manager->exclusiveOperations(), std::vector<std::shared_ptr<QNDOperation>>{b});
}

TEST_F(ExclusivityTest, ThirdRequestRefusesTheWaitingOneAndWaitsForBoth) {
    auto a = started();
    request(a, "A");
    loop.runUntilIdle();
    auto b = started();
    request(b, "B");
    auto c = started();
    request(c, "C");
    loop.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"A exclusive", "B refused"}));
    EXPECT_TRUE(b->isCancelled());
    a->endOperationWithResultObject();
    loop.runUntilIdle();
    EXPECT_EQ(events.size(), 2u);  // B has not finished yet
    b->endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
    loop.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"A exclusive", "B refused", "C exclusive"}));
}

TEST_F(ExclusivityTest, WithdrawnWaiterCallsItsFailureOnceAndNeverSucceeds) {
    auto a = started();
    request(a, "A");
    loop.runUntilIdle();
    auto b = started();
    auto waiter = request(b, "B");
    manager->stopWaitingForOperationToBeExclusive(waiter);
    manager->stopWaitingForOperationToBeExclusive(waiter);
    a->endOperationWithResultObject();
    loop.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"A exclusive", "B refused"}));
}

// A task operation that asks for exclusivity and records what it is told.
class ExclusiveProbe : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    std::vector<std::optional<vorn::Error>> answers;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>&) override { requestToBecomeExclusive(); }
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override { answers.push_back(error); }
};

struct Delegate : PUPTaskOperationDelegate {
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
};

TEST_F(ExclusivityTest, OperationThatEndsWhileWaitingLeavesNoWaiterAndHearsNothing) {
    auto delegate = std::make_shared<Delegate>();
    auto context = std::make_shared<PUPTaskOperationContext>();
    auto holder = std::make_shared<ExclusiveProbe>(nullptr,
                                                   context, delegate);
    auto waiting = std::make_shared<ExclusiveProbe>(nullptr, context, delegate);
    auto& shared = *PUPExclusiveOperationManager::sharedManager();
    queue.addOperation(holder);
    loop.runUntilIdle();
    ASSERT_EQ(holder->answers.size(), 1u);
    EXPECT_EQ(holder->answers[0], std::nullopt);
    queue.addOperation(waiting);
    loop.runUntilIdle();
    EXPECT_TRUE(holder->isCancelled());
    EXPECT_TRUE(waiting->answers.empty());
    waiting->endOperationWithError(QNDErrorWithCodeAndUserInfo(404));  // gives up before the holder ends
    holder->endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
    loop.runUntilIdle();
    EXPECT_TRUE(waiting->answers.empty());
    EXPECT_TRUE(shared.exclusiveOperations().empty());
}

}  // namespace
