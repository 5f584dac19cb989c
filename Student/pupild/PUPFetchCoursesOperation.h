// Serves OVKFetchCoursesRequest: one course per visible enrollment record.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchCoursesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
