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
#include "Foundation/SecretData.h"
#include "Users/UMUser.h"
#include "Users/UMUserManagerState.h"
#include "Users/UMUserSyncStakeholder.h"
#include "Users/UMUserSyncTask.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

inline constexpr const char* kUserManagerErrorDomain = "com.quorvin.usermanager";

// The manager process (usermanagerd) and who may change users through it.
inline constexpr const char* kUMUserManagerServiceName = "com.quorvin.usermanager";
inline constexpr const char* kUMLoginWindowEntitlement = "com.quorvin.usermanager.loginwindow";
inline constexpr const char* UMUserListDidUpdateNotificationName = "com.quorvin.usermanager.userlistdidupdate";
inline constexpr std::int64_t kUMDefaultMaxNumberOfUsers = 32;
inline constexpr std::int64_t kUMErrorUserLimitReached = 16;
// Error 5: the call is not permitted, or the manager is not the manager.
inline constexpr std::int64_t kUMErrorNotPermitted = 5;

// Operations of the manager process and their argument keys.
inline constexpr const char* kUMPingOperation = "ping";
inline constexpr const char* kUMDoorveyCheckInOperation = "doorveyCheckIn";
inline constexpr const char* kUMCommitChangesOperation = "commitChanges";
inline constexpr const char* kUMCreateUserOperation = "createUser";
inline constexpr const char* kUMLoadUserOperation = "loadUser";
inline constexpr const char* kUMDeleteUserOperation = "deleteUser";
inline constexpr const char* kUMDisableUserOperation = "disableUser";
inline constexpr const char* kUMSwitchToUserOperation = "switchToUser";
inline constexpr const char* kUMDirectSwitchToUserOperation = "directSwitchToUser";
inline constexpr const char* kUMSwitchToLoginUserOperation = "switchToLoginUser";
inline constexpr const char* kUMSwitchToLoginUserWithErrorOperation = "switchToLoginUserWithError";
inline constexpr const char* kUMUserKey = "user";
inline constexpr const char* kUMUsernameKey = "username";
inline constexpr const char* kUMPasscodeKey = "passcode";  // data; never logged
inline constexpr const char* kUMContextKey = "context";
inline constexpr const char* kUMPreferencesKey = "preferences";
inline constexpr const char* kUMErrorKey = "error";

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

    // The login window's calls to the manager process. Completions run on the
    // main queue. Calls that carry a passcode first make sure the service is
    // the manager (it holds kUserManagerEntitlement) and fail with error 5
    // otherwise, so a passcode never reaches another program.
    using Completion = std::function<void(std::optional<Error>)>;
    void doorveyCheckIn(Completion completion);
    void commitChanges(const UMUser& user, Completion completion);
    void createUser(const UMUser& user, const SecretData& passcode, std::function<void(Expected<UMUser>)> completion);
    void loadUser(const UMUser& user, const SecretData& passcode, Completion completion);
    void deleteUser(const UMUser& user, Completion completion);
    void disableUser(const UMUser& user, Completion completion);
    void switchToUser(const UMUser& user, const SecretData* passcode, Dictionary context, Dictionary preferences,
                      Completion completion);
    void directSwitchToUser(const UMUser& user, const SecretData* passcode, Dictionary context, Dictionary preferences,
                            Completion completion);
    void switchToLoginUser(Completion completion);
    void switchToLoginUserWithError(const Error& error, Completion completion);
    // A switch context as the manager records it.
    static Dictionary contextWithSetupData(std::optional<Data> setupData, std::optional<std::string> shortLivedToken,
                                           bool secondaryActionRequired);

    // Observes the manager's user-list notice; the handler runs on the main queue.
    Expected<std::int32_t> registerUserListUpdateObserver(std::function<void()> handler);

    bool isLoginSession();  // the current user is the login user
    std::int64_t maxNumberOfUsers();
    bool userExists(const std::string& username);
    // The first device user, in the manager's order, whose name is exactly username.
    std::optional<UMUser> userForUsername(const std::string& username);

    std::shared_ptr<UMUserSyncTask> makeUserSyncTask(std::string name, std::string reason, std::string bundleIdentifier);

    const std::shared_ptr<UMUserManagerState>& state() const { return state_; }

private:
    void callManager(std::string operation, Dictionary arguments, bool carriesSecret,
                     std::function<void(Expected<Dictionary>)> reply);
    Expected<void> registerStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder, bool sync,
                                       const std::string& machServiceName);
    std::shared_ptr<UMUserManagerState> state_;
};

}  // namespace vorn
