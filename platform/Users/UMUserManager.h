// The multi-user manager as its clients see it: the users of the device, the
// current user, stakeholder registration and user-sync tasks. The manager is
// a simulated service: its state is shared through UMUserManagerState, and
// its calls reach a stakeholder through that stakeholder's endpoint, which
// accepts them only from the manager (UMStakeholderEndpoint).
//
//   auto manager = UMUserManager::sharedManager();
//   auto user = manager->currentUser();                  // Expected<UMUser>
//   manager->registerUserSyncStakeholder(stakeholder, "com.quorvin.courierq.sync.kip");
//   auto task = manager->makeUserSyncTask("mail delivery", "client requested", "com.quorvin.postvane");
//
// Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Users/UMUser.h"
#include "Users/UMUserManagerState.h"
#include "Users/UMUserSyncStakeholder.h"
#include "Users/UMUserSyncTask.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

inline constexpr const char* kUserManagerErrorDomain = "com.quorvin.usermanager";

class UMUserManager {
public:
    static std::shared_ptr<UMUserManager> sharedManager();  // the root's state
    explicit UMUserManager(std::shared_ptr<UMUserManagerState> state);

    Expected<UMUser> currentUser();  // error 1 when no user is current
    Expected<std::optional<UMUser>> loginUser();  // the login window's own user, if one is set up
    Expected<std::vector<UMUser>> allUsers();
    Expected<std::optional<UMUser>> userWithUID(std::uint32_t uid);

    // Registers this process's stakeholder under its service name; the
    // manager's later calls arrive on the stakeholder's endpoint.
    Expected<void> registerUserSyncStakeholder(const std::shared_ptr<UMUserSyncStakeholder>& stakeholder,
                                               const std::string& machServiceName);
    Expected<void> registerUserSwitchStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder,
                                                 const std::string& machServiceName);
    Expected<void> unregisterStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder, std::int64_t status,
                                         const std::string& reason);

    std::shared_ptr<UMUserSyncTask> makeUserSyncTask(std::string name, std::string reason, std::string bundleIdentifier);

    const std::shared_ptr<UMUserManagerState>& state() const { return state_; }

private:
    Expected<void> registerStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder, bool sync,
                                       const std::string& machServiceName);
    std::shared_ptr<UMUserManagerState> state_;
};

}  // namespace vorn
