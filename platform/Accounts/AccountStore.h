// The simulated account server's accounts: one 0600 property list under the
// root (<root>/system/Library/Accounts/Accounts.plist, folder 0700), a
// dictionary per account name with its script (mode, security level,
// identifier, token, names, audit flag, an error to answer, a delay), and the
// passwords as yescrypt hashes in their own 0600 file, checked through PAM.
// The recovery-data stash keeps only a keyed hash (HMAC-SHA-256) of a credential.
//
//   AccountStore store;
//   store.addAccount("alice@school.example", SecretData::fromString(pw), {{"mode", 1}});
//   auto account = store.account("alice@school.example");     // nullopt: no such account
//   bool ok = store.verifyPassword("alice@school.example", typed);
//
// Thread-safe: every call reads or replaces the files.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/SecretData.h"
#include "Foundation/Value.h"
#include "Users/UMPasscodeVerifier.h"

#include <optional>
#include <string>

namespace vorn {

class AccountStore {
public:
    AccountStore();  // the root's files
    static std::string folder();  // <root>/system/Library/Accounts

    Expected<void> addAccount(const std::string& name, const SecretData& password, const Dictionary& script);
    // Merges keys into an account's script; a null value removes a key.
    Expected<void> scriptAccount(const std::string& name, const Dictionary& script);
    std::optional<Dictionary> account(const std::string& name) const;
    bool verifyPassword(const std::string& name, const SecretData& password) const;

    Expected<void> stash(const std::string& name, const SecretData& credential);
    // The stash's keyed hash for a name (hex), or nullopt.
    std::optional<std::string> stashedDigest(const std::string& name) const;

private:
    Expected<Dictionary> readAll(const std::string& path) const;
    Expected<void> writeAll(const std::string& path, const Dictionary& all) const;
    Expected<Data> stashKey() const;
    UMPasscodeVerifier passwords_;
};

}  // namespace vorn
