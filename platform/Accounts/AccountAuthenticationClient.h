// The login window's side of the account-authentication service: the mode
// fetch (an ephemeral context), in-app authentication with a password and
// the recovery-data stash. Completions run on the client's callback queue.
//
//   AccountAuthenticationClient::fetchAuthMode("alice@school.example", [](std::uint64_t mode, std::optional<Error> e) { ... });
//
// A password is sent only to a service holding kAccountServiceEntitlement;
// another service gets nothing and the call fails with -7029 (no server).
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/SecretData.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class AccountAuthenticationClient {
public:
    static void fetchAuthMode(const std::string& username, std::function<void(std::uint64_t, std::optional<Error>)> reply);
    struct SecondaryInterface {
        std::function<void()> willBegin, didEnd;
    };
    static void authenticate(const std::string& username, const SecretData* password, SecondaryInterface secondary,
                             std::function<void(std::optional<Dictionary>, std::optional<Error>)> reply);
    static void stashRecoveryData(const std::string& username, const Dictionary& recovery, std::function<void(std::optional<Error>)> completion);
    static std::shared_ptr<DispatchQueue> callbackQueue();
};

}  // namespace vorn
