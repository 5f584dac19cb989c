// Passwords of the outgoing servers, by account identifier, in a store file of
// mode 0600 in the mail directory. Secrets are never logged or described.
//
//   MailCredentialStore store(mailDirectory + "/Credentials.sqlite");
//   store.setPassword("ada@example.org", "hunter2");
//   auto password = store.password("ada@example.org");   // Expected<std::optional<Secret>>
#pragma once

#include "Foundation/Error.h"

#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace vorn {

// A secret text: readable only through reveal(); its description is redacted.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string value) : value_(std::move(value)) {}
    ~Secret();
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    const std::string& reveal() const { return value_; }
    bool empty() const { return value_.empty(); }
    std::string description() const { return "<redacted>"; }

private:
    std::string value_;
};

class MailCredentialStore {
public:
    explicit MailCredentialStore(std::string path);
    ~MailCredentialStore();
    MailCredentialStore(const MailCredentialStore&) = delete;
    MailCredentialStore& operator=(const MailCredentialStore&) = delete;

    const std::string& path() const { return path_; }
    Expected<std::optional<Secret>> password(const std::string& accountIdentifier);
    Expected<void> setPassword(const std::string& accountIdentifier, const std::string& password);
    Expected<void> removePassword(const std::string& accountIdentifier);

private:
    Expected<sqlite3*> database();
    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace vorn
