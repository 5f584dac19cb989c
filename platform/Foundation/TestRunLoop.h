// A main run loop on a ManualClock for tests. Make it the first member of a
// fixture so it is built first and destroyed last:
//
//   struct DebounceTest : ::testing::Test {
//       vorn::TestRunLoop loop;
//       ...
//   };
//   loop.advanceBy(1.0);   // runs everything due within the next second, in order
//   loop.runUntilIdle();   // runs what is ready now
//
// While it lives, RunLoop::main() is this loop and the calling thread is the main thread.
#pragma once

#include "Foundation/RunLoop.h"

namespace vorn {

class TestRunLoop : public RunLoop {
public:
    TestRunLoop();
    ~TestRunLoop();
    ManualClock& manualClock() const { return *clock_; }

private:
    explicit TestRunLoop(std::shared_ptr<ManualClock> clock);
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace vorn
