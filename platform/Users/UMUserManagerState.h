// The simulated multi-user manager's shared state: users, the current user,
// registered stakeholders and user-sync tasks, kept as a property list in
// <root>/system/Library/UserManagement/State.plist and changed only under an
// advisory lock, so the manager and its clients in other processes agree.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <string>

namespace vorn {

class UMUserManagerState {
public:
    explicit UMUserManagerState(std::string path);
    static std::string defaultPath();  // under the root

    const std::string& path() const { return path_; }
    Expected<Dictionary> read() const;
    // Reads, lets `change` edit, and writes back atomically, all under the lock.
    Expected<void> update(const std::function<void(Dictionary&)>& change);

private:
    std::string path_;
};

}  // namespace vorn
