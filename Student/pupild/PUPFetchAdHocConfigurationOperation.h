// Serves OVKFetchAdHocConfigurationRequest: the ad-hoc configuration as the daemon reports it to every client.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchAdHocConfigurationOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
