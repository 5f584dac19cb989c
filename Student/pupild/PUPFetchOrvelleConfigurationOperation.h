// Serves OVKFetchOrvelleConfigurationRequest: the effective managed configuration, alone and under type 1.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchOrvelleConfigurationOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
