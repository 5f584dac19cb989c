// Sends one message to an SMTP server through libcurl. TLS is always required
// and verified: "smtps://" speaks TLS from the start, "smtp://" must upgrade
// with STARTTLS; there is no plaintext login. Status follows the server's
// reply: 2xx accepted (success), 4xx transient, 5xx permanent; no reply at all
// (no connection, TLS failure, timeout) is transient.
//
//   SMTPRequest request{.url = "smtps://127.0.0.1:4650", .from = "ada@example.org", .recipients = {"bo@example.org"}};
//   PVDeliveryResult result = SMTPClient::send(request, body);      // a connection of its own
//
//   SMTPConnectionCache connections;                                  // e.g. for one processing run
//   connections.send(first, body1);                                   // connects, logs in
//   connections.send(second, body2);                                  // same server: the next MAIL FROM on that connection
//
// SMTPConnectionCache keeps one open connection per server, login and trust
// anchors, so messages that follow each other skip the connection, the TLS
// handshake and the login; its destructor closes them (QUIT). After a failed
// message that connection is closed, so the next message starts afresh. A
// message refused on a kept connection before any of its body was sent (the
// server closed it meanwhile, or said 421) is tried once more on a new
// connection; one whose body went out is never sent again. One thread at a
// time uses a cache (it is locked, but callers wait for each other).
#pragma once

#include "Foundation/Value.h"
#include "Mail/MailCredentialStore.h"
#include "Mail/PVDeliveryResult.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct SMTPRequest {
    std::string url;
    std::string username;             // empty: no login
    std::optional<Secret> password;
    std::string from;
    std::vector<std::string> recipients;
    std::string caFile;               // trust anchors; empty: the system's
    long timeoutSeconds = 120;
};

inline constexpr const char* kSMTPErrorDomain = "com.quorvin.mail.smtp";

class SMTPClient {
public:
    static PVDeliveryResult send(const SMTPRequest& request, const Data& body);
};

class SMTPConnectionCache {
public:
    SMTPConnectionCache();
    ~SMTPConnectionCache();
    SMTPConnectionCache(const SMTPConnectionCache&) = delete;
    SMTPConnectionCache& operator=(const SMTPConnectionCache&) = delete;

    PVDeliveryResult send(const SMTPRequest& request, const Data& body);
    std::size_t openConnections() const;

private:
    struct Connections;
    std::unique_ptr<Connections> connections_;
};

}  // namespace vorn
