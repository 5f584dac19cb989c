// Decides a certificate-exchange request that reached this device and names
// the certificates to answer with. Called on the main thread.
#pragma once

#include "OrvelleKit/OVKCertificatesRequestResult.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <optional>
#include <string>

class OVKCertificateExchangeBroadcastHandler;

class OVKCertificateExchangeBroadcastHandlerDelegate {
public:
    virtual ~OVKCertificateExchangeBroadcastHandlerDelegate() = default;
    // requester: the account the messaging service authenticated as the sender.
    virtual OVKCertificatesRequestResult certificateExchangeHandler(
        OVKCertificateExchangeBroadcastHandler& handler, const std::string& requester, std::int64_t sourceRole,
        std::int64_t destinationRole, const RKMControlGroupIdentifier& controlGroupIdentifier,
        const std::string& destinationDeviceIdentifier, const std::optional<vorn::Data>& requesterCertificate) = 0;
};
