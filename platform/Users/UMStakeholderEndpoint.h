// The receiving end of the manager's calls to one stakeholder: a KIP service
// under the stakeholder's service name (<root>/run/<name>) that exports
// "willSwitchUser" and, for a user-sync stakeholder, "uploadContent". Only a
// peer holding the manager's entitlement "com.quorvin.usermanager.manager"
// (from the entitlements registry, by its executable and uid) is let in, or
// a root peer whose executable this unprivileged process cannot see; every
// other connection is refused.
//
// The listener is served on the main run loop; the stakeholder's operations
// run on the main queue.
#pragma once

#include "Foundation/Error.h"
#include "Users/UMUserSyncStakeholder.h"

#include <memory>
#include <string>

namespace vorn {

inline constexpr const char* kUserManagerEntitlement = "com.quorvin.usermanager.manager";
inline constexpr const char* kWillSwitchUserOperation = "willSwitchUser";
inline constexpr const char* kUploadContentOperation = "uploadContent";

class UMStakeholderEndpoint {
public:
    // Starts serving the stakeholder under the name (replacing an earlier one of that name).
    static Expected<void> publish(const std::string& serviceName, std::weak_ptr<UMUserSwitchStakeholder> stakeholder, bool sync);
    static void withdraw(const std::string& serviceName);
    static void withdraw(const UMUserSwitchStakeholder* stakeholder);
};

}  // namespace vorn
