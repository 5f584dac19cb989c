// The manager side of the simulated multi-user manager: it keeps the users
// and the current user in the shared state and calls the registered
// stakeholders over KIP. The stakeholders let in only a peer with the
// manager's entitlement, so the program running this needs that entitlement
// in the registry.
//
//   UMUserManagerService service(state);
//   service.addUser({501, "ada", "Ada"});
//   service.setCurrentUser(501);
//   service.willSwitchUser([](std::optional<Error> e) { ... });   // every stakeholder of the current user
//   service.uploadContent(501, [](std::optional<Error> e) { ... });
//
// Completions run on the main queue once every stakeholder answered.
#pragma once

#include "Foundation/Error.h"
#include "Users/UMUser.h"
#include "Users/UMUserManagerState.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class UMUserManagerService {
public:
    using Completion = std::function<void(std::optional<Error> firstError)>;

    explicit UMUserManagerService(std::shared_ptr<UMUserManagerState> state);

    Expected<void> addUser(const UMUser& user);
    Expected<void> setCurrentUser(std::uint32_t uid);

    void willSwitchUser(Completion completion);
    void uploadContent(std::uint32_t uid, Completion completion);
    // A whole switch: willSwitchUser to the current user's stakeholders, the
    // new user made current, then uploadContent to the previous user's
    // user-sync stakeholders (their sync bubble). Their tasks may stay open
    // after the completion; openTasks() tells.
    void switchToUser(std::uint32_t uid, Completion completion);

    // Stakeholders, open user-sync tasks and unregistrations, as recorded.
    Expected<Array> stakeholders();
    Expected<Array> openTasks();
    Expected<Array> unregistrations();

private:
    void callStakeholders(std::optional<std::uint32_t> uid, const char* operation, bool syncOnly, Completion completion);
    std::shared_ptr<UMUserManagerState> state_;
};

}  // namespace vorn
