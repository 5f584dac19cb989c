// The certificate conduit over the messaging primitives: each fetch sends one
// request (OVKCertificateExchangeMessage.h) with a new random identifier to the
// destination account's address and waits for its answer, at most `timeout`
// seconds on the run loop's clock (then OrvelleKit error 301). A destination
// nobody listens at fails at once (the service's error 300); a refusal is
// OrvelleKit error 202; a malformed answer OrvelleKit error 2.
//
//   auto conduit = OVKPrimitiveBackedCertificateConduit::make(primitives, translator);
//   broadcaster->addBroadcastHandler(conduit);      // answers arrive through the broadcaster
//
// An answer counts only when the messaging service authenticated its sender as
// the very account asked and it names that request's identifier; every other
// answer is dropped and logged. Main thread only.
#pragma once

#include "OrvelleKit/OVKCertificateConduit.h"
#include "OrvelleKit/OVKConcreteQMXAddressTranslator.h"
#include "OrvelleKit/OVKPrimitiveBackedQMXMessageBroadcaster.h"
#include "OrvelleKit/OVKQMXPrimitives.h"

#include <map>
#include <memory>

class OVKPrimitiveBackedCertificateConduit : public OVKCertificateConduit,
                                             public OVKQMXMessageBroadcastHandling,
                                             public std::enable_shared_from_this<OVKPrimitiveBackedCertificateConduit> {
public:
    static std::shared_ptr<OVKPrimitiveBackedCertificateConduit> make(std::shared_ptr<OVKQMXPrimitives> primitives,
                                                                      std::shared_ptr<OVKConcreteQMXAddressTranslator> translator);

    std::shared_ptr<QNDOperation> operationToFetchCertificate(
        const std::string& destinationQuorvinID, const std::string& sourceQuorvinID,
        const std::string& destinationDeviceIdentifier, const RKMControlGroupIdentifier& controlGroupIdentifier,
        std::int64_t sourceRole, std::int64_t destinationRole, const std::optional<vorn::Data>& requesterCertificate,
        double timeout) override;

    void processMessage(const vorn::Dictionary& message, const std::string& senderQuorvinID,
                        const std::string& senderAddress) override;

    std::size_t pendingRequestCount() const { return pending_.size(); }

    // For the fetch operations.
    void sendRequest(const std::string& destinationQuorvinID, const std::string& sourceQuorvinID, const vorn::Dictionary& message,
                     OVKQMXPrimitives::Completion completion);
    void registerPending(const std::string& requestIdentifier, std::string destinationQuorvinID,
                         std::function<void(vorn::Expected<std::vector<vorn::Data>>)> deliver);
    void unregisterPending(const std::string& requestIdentifier);

    OVKPrimitiveBackedCertificateConduit(std::shared_ptr<OVKQMXPrimitives> primitives,
                                         std::shared_ptr<OVKConcreteQMXAddressTranslator> translator);  // use make()

private:
    std::shared_ptr<OVKQMXPrimitives> primitives_;
    std::shared_ptr<OVKConcreteQMXAddressTranslator> translator_;
    struct Entry {
        std::string destinationQuorvinID;
        std::function<void(vorn::Expected<std::vector<vorn::Data>>)> deliver;
    };
    std::map<std::string, Entry> pending_;
};
