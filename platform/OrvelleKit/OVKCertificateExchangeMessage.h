// The two messages of the certificate exchange over the messaging service.
// A request carries no requester: the requester is the account the messaging
// service authenticated as its sender.
//
//   request  {"Type": "OVKCertificateExchangeRequest", "RequestIdentifier": "<UUID>",
//             "ControlGroupIdentifier": "<group>", "SourceRole": 0|1, "DestinationRole": 0|1,
//             "DestinationDeviceIdentifier": "<text>", "RequesterCertificate": <DER data, optional>}
//   answer   {"Type": "OVKCertificateExchangeAnswer", "RequestIdentifier": "<UUID of the request>",
//             "Valid": <bool>, "Certificates": [<DER data>...]}
//
//   auto request = OVKCertificateExchangeRequestMessage::fromDictionary(message);   // none: not a valid request
#pragma once

#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

// Exchange roles.
inline constexpr std::int64_t OVKCertificateExchangeRoleStudent = 0;
inline constexpr std::int64_t OVKCertificateExchangeRoleInstructor = 1;

inline constexpr const char* OVKCertificateExchangeRequestType = "OVKCertificateExchangeRequest";
inline constexpr const char* OVKCertificateExchangeAnswerType = "OVKCertificateExchangeAnswer";

struct OVKCertificateExchangeRequestMessage {
    std::string requestIdentifier;
    RKMControlGroupIdentifier controlGroupIdentifier;
    std::int64_t sourceRole = OVKCertificateExchangeRoleStudent;
    std::int64_t destinationRole = OVKCertificateExchangeRoleInstructor;
    std::string destinationDeviceIdentifier;
    std::optional<vorn::Data> requesterCertificate;

    static bool isRequest(const vorn::Dictionary& message);
    // Error 2 naming the field that is missing or of the wrong type.
    static vorn::Expected<OVKCertificateExchangeRequestMessage> fromDictionary(const vorn::Dictionary& message);
    vorn::Dictionary dictionaryValue() const;
};

struct OVKCertificateExchangeAnswerMessage {
    std::string requestIdentifier;
    bool valid = false;
    std::vector<vorn::Data> certificates;

    static bool isAnswer(const vorn::Dictionary& message);
    static vorn::Expected<OVKCertificateExchangeAnswerMessage> fromDictionary(const vorn::Dictionary& message);
    vorn::Dictionary dictionaryValue() const;
};
