// The simulated account server, a KIP service hosted by lobbyd: answers the
// login window's mode fetches and in-app authentications from AccountStore's
// scripts, keeps the recovery-data stash, and shows (in name) a secondary
// interface for mode-2 accounts until a tool ends it.
//
//   auto service = AccountService::make();
//   if (auto error = service->resume()) fail(*error);
//
// Only a peer holding kAccountCallerEntitlement may ask, and only one holding
// kAccountToolEntitlement may end a secondary interface. Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "KIP/KIPReply.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class KIPConnection;
class KIPListener;
class KIPExportedObject;

class AccountService : public std::enable_shared_from_this<AccountService> {
public:
    static std::shared_ptr<AccountService> make();
    ~AccountService();
    std::optional<Error> resume();
    void invalidate();

    // What the server answers for an account's script (no password involved).
    static Expected<Dictionary> responseForAccount(const std::string& name, const Dictionary& script);
    static Error scriptedError(const Dictionary& script);

private:
    class Gate;
    AccountService() = default;
    void setUp();
    void answer(KIPReply reply, Expected<Dictionary> result, double delay);

    struct Pending {
        std::weak_ptr<KIPConnection> caller;
        KIPReply reply;
    };
    std::map<std::string, Pending> secondary_;  // account name -> the authentication waiting on its interface
    std::shared_ptr<KIPListener> listener_;
    std::shared_ptr<Gate> gate_;
    std::shared_ptr<KIPExportedObject> object_;
};

}  // namespace vorn
