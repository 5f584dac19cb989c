// The manager side of the simulated multi-user manager: it keeps the users
// and the current user, and calls the registered stakeholders as the manager
// (the only caller their endpoints accept).
//
//   UMUserManagerService service(state);
//   service.publish();                        // this process is the manager
//   service.addUser({501, "ada", "Ada"});
//   service.setCurrentUser(501);
//   service.willSwitchUser();                 // every stakeholder of the current user
//   service.uploadContent(501);               // every user-sync stakeholder of that user
#pragma once

#include "Foundation/Error.h"
#include "Users/UMStakeholderEndpoint.h"
#include "Users/UMUser.h"
#include "Users/UMUserManagerState.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class UMUserManagerService {
public:
    explicit UMUserManagerService(std::shared_ptr<UMUserManagerState> state);

    Expected<void> publish();  // records this process (pid, uid) as the manager
    Expected<void> addUser(const UMUser& user);
    Expected<void> setCurrentUser(std::uint32_t uid);

    Expected<void> willSwitchUser();
    Expected<void> uploadContent(std::uint32_t uid);

    // Stakeholders and open user-sync tasks, as recorded.
    Expected<Array> stakeholders();
    Expected<Array> openTasks();
    Expected<Array> unregistrations();

    UMPeer selfPeer() const;

private:
    Expected<void> callStakeholders(std::optional<std::uint32_t> uid, UMStakeholderEndpoint::Call call);
    std::shared_ptr<UMUserManagerState> state_;
};

}  // namespace vorn
