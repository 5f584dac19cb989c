// Serves OVKFetchInstructorEndpointRequest: the installed instructor app's
// listener endpoint from its extension proxy. Ends once.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchInstructorEndpointOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
