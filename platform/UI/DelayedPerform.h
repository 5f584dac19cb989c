// Delayed calls keyed by an owner and a name, on the main run loop's clock:
// a later cancel by the same key stops them, and they never run once the
// owner is gone.
//
//   DelayedPerform::after(shared_from_this(), "hideHint", 2.0, [weak] { ... });
//   DelayedPerform::cancel(this, "hideHint");
//   DelayedPerform::cancelAll(this);
//
// Main thread only. Several calls may wait under one key; cancel stops all of them.
#pragma once

#include "Foundation/RunLoop.h"

#include <memory>
#include <string>

namespace vorn::ui {

class DelayedPerform {
public:
    static void after(const std::shared_ptr<const void>& owner, const std::string& name, double delay, Task task);
    static void cancel(const void* owner, const std::string& name);
    static void cancelAll(const void* owner);
    static bool isPending(const void* owner, const std::string& name);
    static std::size_t pendingCount();  // every key of every living owner
};

}  // namespace vorn::ui
