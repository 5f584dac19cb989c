// Serves OVKUpdatePickableStrevaRoutesRequest and its device-management twin:
// the device browses for Streva receivers for a while (its
// availableStrevaRoutes), and the operation ends at once.
#pragma once

#include "PUPTaskOperation.h"

class PUPUpdatePickableStrevaRoutesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPUpdatePickableStrevaRoutesOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
