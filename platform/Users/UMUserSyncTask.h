// A user-sync task: while begun, it keeps the user's data-sync phase open, and
// the manager waits for it to end before it finishes the switch.
//
//   auto task = manager->makeUserSyncTask("mail delivery", "client requested", "com.quorvin.postvane");
//   task->begin();
//   ...
//   task->end();
#pragma once

#include "Foundation/Error.h"
#include "Users/UMUserManagerState.h"

#include <memory>
#include <mutex>
#include <string>

namespace vorn {

class UMUserSyncTask {
public:
    UMUserSyncTask(std::shared_ptr<UMUserManagerState> state, std::uint32_t uid, std::string name, std::string reason,
                   std::string bundleIdentifier);
    ~UMUserSyncTask();
    UMUserSyncTask(const UMUserSyncTask&) = delete;
    UMUserSyncTask& operator=(const UMUserSyncTask&) = delete;

    const std::string& identifier() const { return identifier_; }
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    bool isBegun() const;

    Expected<void> begin();
    Expected<void> end();  // nothing when not begun
    std::string description() const { return "<UMUserSyncTask " + name_ + ">"; }

private:
    std::shared_ptr<UMUserManagerState> state_;
    std::uint32_t uid_;
    std::string identifier_, name_, reason_, bundleIdentifier_;
    mutable std::mutex mutex_;
    bool begun_ = false;
};

}  // namespace vorn
