// One mail account of the library: its identity, whether it is active, what it
// allows (purging, thread operations, watch clients) and its outgoing server.
// A value: copies are snapshots of the library's row.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

class MailAccount {
public:
    std::int64_t rowID = 0;
    std::string identifier;        // stable, unique; messages refer to their account by it
    std::string displayName;
    std::string emailAddress;
    std::string path;              // folder below the mail directory, e.g. "IMAP-ada@example.org"
    bool isActive = true;
    bool supportsPurging = false;
    bool supportsThreadOperations = true;
    bool isActiveForWatch = false;
    // Outgoing server: "smtps://host:port" (TLS from the start) or
    // "smtp://host:port" (STARTTLS required). The login name is not secret; the
    // password lives in the credential store.
    std::string smtpURL;
    std::string smtpUsername;

    bool isValid() const { return !identifier.empty(); }
    std::string hostname() const;           // host part of smtpURL
    std::string loggingIdentifier() const;  // identifier; never a secret
    std::string description() const;

    friend bool operator==(const MailAccount&, const MailAccount&) = default;
};

}  // namespace vorn
