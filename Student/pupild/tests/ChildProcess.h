// Waiting for a child process of a process test without blocking the run loop.
#pragma once

#include "Foundation/testing/ChildProcess.h"

namespace puptest {
using vorn::testing::waitForChildExit;
}  // namespace puptest
