// Retry spacing of the backoff handler and the condition monitor, on the manual clock.
#include "PUPBackoffHandler.h"
#include "PUPConditionMonitor.h"

#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Makes `count` attempts, each as soon as the previous completion ran, and
// answers the waits between the attempt and its completion.
std::vector<double> waits(vorn::TestRunLoop& loop, PUPBackoffHandler& handler, int count) {
    std::vector<double> result;
    for (int i = 0; i < count; ++i) {
        bool done = false;
        double asked = loop.now();
        handler.backoffWithSequenceIdentifier("fetch", [&] { done = true; });
        loop.runUntilIdle();
        for (int step = 0; !done && step < 1000; ++step) loop.advanceBy(0.5);
        EXPECT_TRUE(done);
        result.push_back(loop.now() - asked);
    }
    return result;
}

TEST(BackoffHandler, DelaysGrowByTheirRuleUpToTheMaximum) {
    struct Case {
        const char* name;
        double minimum, maximum;
        unsigned rate;
        double multiplier;
        std::vector<double> waits;
    };
    const Case cases[] = {
        {"defaults", 1, 64, 0, 2, {0, 1, 2, 4, 8}},
        {"exponential capped", 1, 5, 0, 3, {0, 1, 3, 5, 5}},
        {"linear", 1, 10, 1, 5, {0, 1, 6, 10, 10}},
        {"linear from zero never grows", 0, 10, 1, 5, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        vorn::TestRunLoop loop;
        auto handler = std::make_shared<PUPBackoffHandler>(c.minimum, c.maximum, c.rate, c.multiplier);
        EXPECT_EQ(waits(loop, *handler, int(c.waits.size())), c.waits) << c.name;
    }
}

TEST(BackoffHandler, AttemptWhilePendingIsDroppedAndClearingRestarts) {
    vorn::TestRunLoop loop;
    auto handler = std::make_shared<PUPBackoffHandler>();
    int calls = 0;
    handler->backoffWithSequenceIdentifier("s", [&] { ++calls; });  // at once
    handler->backoffWithSequenceIdentifier("s", [&] { ++calls; });  // after 1 s
    handler->backoffWithSequenceIdentifier("s", [&] { calls += 100; });  // dropped
    loop.advanceBy(10);
    EXPECT_EQ(calls, 2);

    handler->backoffWithSequenceIdentifier("s", [&] { calls += 100; });  // pending 2 s
    handler->clearSequenceIdentifier("s");
    loop.advanceBy(10);
    EXPECT_EQ(calls, 2);
    handler->backoffWithSequenceIdentifier("s", [&] { ++calls; });  // immediate again
    EXPECT_EQ(calls, 3);
}

TEST(BackoffHandler, ParameterValidity) {
    struct Case {
        double minimum, maximum;
        unsigned rate;
        double multiplier;
        bool valid;
    };
    const Case cases[] = {
        {1, 64, 0, 2, true},   {0, 64, 0, 2, false}, {1, 1, 0, 2, false}, {1, 64, 0, 1, false},
        {0, 0, 1, 5, true},    {-1, 5, 1, 5, false}, {6, 5, 1, 5, false}, {0, 5, 1, 0, false},
        {1, 64, 2, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PUPBackoffHandler::validParametersForMinBackoff(c.minimum, c.maximum, c.rate, c.multiplier), c.valid)
            << c.minimum << " " << c.maximum << " " << c.rate << " " << c.multiplier;
}

// An object with two observable flags.
class Lock : public PUPKeyValueObservable {
public:
    vorn::Observable<bool> screenOn{false};
    vorn::Observable<bool> locked{true};
    vorn::ObservationToken addObserverForKeyPath(const std::string& keyPath, bool initial,
                                                 std::function<void()> didChange) override {
        auto options = initial ? vorn::ObservingOptions::Initial : vorn::ObservingOptions::None;
        auto callback = [didChange](const auto&) { didChange(); };
        return keyPath == "screenOn" ? screenOn.addObserver(this, options, callback)
                                     : locked.addObserver(this, options, callback);
    }
    void removeObserverForKeyPath(const std::string& keyPath, vorn::ObservationToken token) override {
        ++removed;
        if (keyPath == "screenOn") screenOn.removeObserver(token);
        else locked.removeObserver(token);
    }
    int removed = 0;
};

TEST(ConditionMonitor, FiresOnceOnTheMainLoopWhenTheConditionHolds) {
    vorn::TestRunLoop loop;
    auto lock = std::make_shared<Lock>();
    int fired = 0;
    auto monitor = PUPConditionMonitor::make(lock, {"screenOn", "locked"},
                                             [&] { return *lock->screenOn && !*lock->locked; }, [&] { ++fired; });
    loop.runUntilIdle();
    EXPECT_EQ(fired, 0);
    lock->screenOn.set(true);
    lock->locked.set(false);
    lock->screenOn.set(false);
    lock->screenOn.set(true);  // a second matching change before the scheduled fire
    EXPECT_EQ(fired, 0);       // never inside the change
    loop.runUntilIdle();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(monitor->hasFired());
    EXPECT_EQ(lock->removed, 2);
    EXPECT_EQ(monitor->observedObject(), nullptr);
}

TEST(ConditionMonitor, ConditionHoldingAtCreationFiresAfterTheInitializerReturned) {
    vorn::TestRunLoop loop;
    auto lock = std::make_shared<Lock>();
    lock->screenOn.set(true);
    int fired = 0;
    auto monitor = PUPConditionMonitor::make(lock, {"screenOn"}, [&] { return *lock->screenOn; }, [&] { ++fired; });
    EXPECT_EQ(fired, 0);
    loop.runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST(ConditionMonitor, ReleasedMonitorNeverCompletes) {
    vorn::TestRunLoop loop;
    auto lock = std::make_shared<Lock>();
    int fired = 0;
    auto monitor = PUPConditionMonitor::make(lock, {"locked"}, [&] { return !*lock->locked; }, [&] { ++fired; });
    lock->locked.set(false);
    monitor.reset();
    loop.runUntilIdle();
    lock->locked.set(true);
    lock->locked.set(false);
    loop.runUntilIdle();
    EXPECT_EQ(fired, 0);
}

}  // namespace
