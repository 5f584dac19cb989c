// The receiving end of the manager's calls to one stakeholder, by service
// name. A call is carried out only when its caller is the manager process
// recorded in the shared state (pid and uid); any other caller is refused.
#pragma once

#include "Foundation/Error.h"
#include "Users/UMUser.h"
#include "Users/UMUserManagerState.h"
#include "Users/UMUserSyncStakeholder.h"

#include <memory>
#include <string>

namespace vorn {

class UMStakeholderEndpoint {
public:
    enum class Call { WillSwitchUser, UploadContent };

    static void publish(const std::string& serviceName, std::weak_ptr<UMUserSwitchStakeholder> stakeholder, bool sync);
    static void withdraw(const std::string& serviceName);
    static void withdraw(const UMUserSwitchStakeholder* stakeholder);

    // Error 2: the caller is not the manager; 3: no such stakeholder; 4: the call is not served.
    static Expected<void> deliver(const UMUserManagerState& state, const std::string& serviceName, Call call,
                                  const UMPeer& caller);
};

}  // namespace vorn
