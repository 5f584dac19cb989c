// Serves OVKFetchConfigurationTypeRequest: the configuration type bit set (1 managed, 2 ad hoc, 4 school roster).
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchConfigurationTypeOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
