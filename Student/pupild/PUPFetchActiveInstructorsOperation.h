// Serves OVKFetchActiveInstructorsRequest (local clients only): the instructor models of the
// active class sessions.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchActiveInstructorsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
