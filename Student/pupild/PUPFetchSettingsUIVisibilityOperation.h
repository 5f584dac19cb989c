// Serves OVKFetchSettingsUIVisibilityRequest (local clients only): whether the
// class settings pane is to be shown now.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchSettingsUIVisibilityOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
