// The status-bar server as the student daemon reaches it: items shown in the
// status bar (State.plist "StatusBarItems", numbers) and style overrides
// ("StyleOverrides", numbers), each added and removed by its number.
//
//   DSStatusBarServer::addStatusBarItem(24);      // the screen-observation indicator
//   DSStatusBarServer::addStyleOverride(32);
//
// Adding what is there, or removing what is not, changes nothing and is
// logged as an error: callers keep their calls balanced. Thread-safe.
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <vector>

namespace vorn {

class DSStatusBarServer {
public:
    static Expected<void> addStatusBarItem(std::int64_t item);
    static Expected<void> removeStatusBarItem(std::int64_t item);
    static Expected<void> addStyleOverride(std::int64_t styleOverride);
    static Expected<void> removeStyleOverride(std::int64_t styleOverride);
    static std::vector<std::int64_t> statusBarItems();
    static std::vector<std::int64_t> styleOverrides();
};

}  // namespace vorn
