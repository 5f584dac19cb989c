// Serves OVKFetchSupportedDevicePropertiesRequest: the keys of the device's
// providers, in list order, split into live (they begin and end updating) and
// static ones.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchSupportedDevicePropertiesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
