// Sends one message to an SMTP server through libcurl. TLS is always required
// and verified: "smtps://" speaks TLS from the start, "smtp://" must upgrade
// with STARTTLS; there is no plaintext login. Status follows the server's
// reply: 2xx accepted (success), 4xx transient, 5xx permanent; no reply at all
// (no connection, TLS failure, timeout) is transient.
//
//   SMTPRequest request{.url = "smtps://127.0.0.1:4650", .from = "ada@example.org", .recipients = {"bo@example.org"}};
//   PVDeliveryResult result = SMTPClient::send(request, body);
#pragma once

#include "Foundation/Value.h"
#include "Mail/MailCredentialStore.h"
#include "Mail/PVDeliveryResult.h"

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

}  // namespace vorn
