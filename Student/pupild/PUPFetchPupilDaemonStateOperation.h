// Serves OVKFetchPupilDaemonStateRequest (local clients only): the daemon's state dictionary.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchPupilDaemonStateOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
