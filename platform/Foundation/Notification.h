// An in-process notification: a name, the sender that posted it and a
// user-info dictionary. Delivered by NotificationCenter.
#pragma once

#include "Foundation/Value.h"

#include <memory>
#include <string>

namespace vorn {

struct Notification {
    std::string name;
    // The sender's identity, compared against an observer's sender filter.
    const void* sender = nullptr;
    // The sender itself when it was posted by shared_ptr (null otherwise);
    // observers that know its type may std::static_pointer_cast it.
    std::shared_ptr<void> object;
    Dictionary userInfo;
};

}  // namespace vorn
