// The multi-user manager as a process (usermanagerd): the login window's
// calls that change users, over KIP on UMUserManagerServiceName. It keeps the
// records in the shared state (UMUserManagerState), checks passwords through
// PAM (UMPasscodeVerifier) with back-off and lock-out (UMPasscodeBackOff),
// records each switch and makes its user current, and posts
// UMUserListDidUpdateNotificationName when the list of users changes.
//
//   auto daemon = UMUserManagerDaemon::make(state);
//   if (auto error = daemon->resume()) fail(*error);
//
// Changes are taken only from a peer holding UMLoginWindowEntitlement
// (error 5 otherwise); user names with '/', ':', control characters, or
// "."/".." are refused (error 2). Passwords are never logged or stored in
// the clear. Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Users/UMPasscodeBackOff.h"
#include "Users/UMPasscodeVerifier.h"
#include "Users/UMUserManagerState.h"

#include <memory>
#include <optional>

namespace vorn {

class KIPListener;
class KIPExportedObject;

class UMUserManagerDaemon : public std::enable_shared_from_this<UMUserManagerDaemon> {
public:
    static std::shared_ptr<UMUserManagerDaemon> make(std::shared_ptr<UMUserManagerState> state,
                                                     std::shared_ptr<UMPasscodeVerifier> verifier = nullptr,
                                                     std::vector<double> backOffIntervals = UMPasscodeBackOff::defaultIntervals());
    ~UMUserManagerDaemon();
    std::optional<Error> resume();
    void invalidate();

    // The operations, as the KIP handlers call them (tests call them directly).
    Expected<Dictionary> perform(const std::string& operation, const Dictionary& arguments);

private:
    class Gate;
    UMUserManagerDaemon(std::shared_ptr<UMUserManagerState> state, std::shared_ptr<UMPasscodeVerifier> verifier,
                        std::vector<double> backOffIntervals);
    Expected<Dictionary> createUser(const Dictionary& args);
    Expected<Dictionary> authenticate(const std::string& name, const Dictionary& args);
    Expected<Dictionary> recordSwitch(const std::string& kind, std::optional<std::uint32_t> uid, const Dictionary& args);
    void userListChanged();

    std::shared_ptr<UMUserManagerState> state_;
    std::shared_ptr<UMPasscodeVerifier> verifier_;
    UMPasscodeBackOff backOff_;
    std::shared_ptr<KIPListener> listener_;
    std::shared_ptr<Gate> gate_;
    std::shared_ptr<KIPExportedObject> exported_;
};

}  // namespace vorn
