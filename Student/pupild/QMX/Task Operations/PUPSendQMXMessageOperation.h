// Serves OVKSendQMXMessageRequest: one message through the context's messaging
// primitives. Ends once, with the send's answer, or with Quendle 404 when
// cancelled first.
#pragma once

#include "PUPTaskOperation.h"

class PUPSendQMXMessageOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
