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

// The same main loop on a ManualClock for programs that replay recorded input
// in their own time (hidhost): the clock moves only through advanceBy.
class ManualRunLoop : public RunLoop {
public:
    explicit ManualRunLoop(double start = 1000.0);
    ~ManualRunLoop();
    ManualClock& manualClock() const { return *clock_; }

private:
    explicit ManualRunLoop(std::shared_ptr<ManualClock> clock);
    std::shared_ptr<ManualClock> clock_;
};

class TestRunLoop : public ManualRunLoop {
public:
    TestRunLoop() = default;
};

}  // namespace vorn
