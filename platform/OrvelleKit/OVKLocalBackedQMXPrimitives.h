// The messaging primitives the daemon hands around, backed by the local
// service (OVKConcreteQMXLocalPrimitives); it adds the address translator's
// mapping of account identifiers to addresses.
//
//   auto primitives = std::make_shared<OVKLocalBackedQMXPrimitives>(local, translator);
#pragma once

#include "OrvelleKit/OVKConcreteQMXAddressTranslator.h"
#include "OrvelleKit/OVKQMXPrimitives.h"

#include <memory>

class OVKLocalBackedQMXPrimitives : public OVKQMXPrimitives {
public:
    OVKLocalBackedQMXPrimitives(std::shared_ptr<OVKQMXPrimitives> local, std::shared_ptr<OVKConcreteQMXAddressTranslator> translator)
        : local_(std::move(local)), translator_(std::move(translator)) {}

    void sendMessage(const vorn::Dictionary& message, const std::string& destinationAddress, const std::string& sourceQuorvinID,
                     Completion completion) override {
        local_->sendMessage(message, translator_ ? translator_->addressForDestination(destinationAddress) : destinationAddress,
                            sourceQuorvinID, std::move(completion));
    }
    void setReceiveHandler(ReceiveHandler handler) override { local_->setReceiveHandler(std::move(handler)); }
    vorn::Dictionary debugInfo() const override { return local_->debugInfo(); }

private:
    std::shared_ptr<OVKQMXPrimitives> local_;
    std::shared_ptr<OVKConcreteQMXAddressTranslator> translator_;
};
