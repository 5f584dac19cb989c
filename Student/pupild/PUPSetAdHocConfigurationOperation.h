// Serves OVKSetAdHocConfigurationRequest: replaces the ad-hoc configuration, or merges the request's entries over the current one (the default student information key by key).
#pragma once

#include "PUPTaskOperation.h"

class PUPSetAdHocConfigurationOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
