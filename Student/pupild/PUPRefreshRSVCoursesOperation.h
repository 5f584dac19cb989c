// Serves OVKRefreshRSVCoursesRequest (local clients only): asks the school
// roster anew and ends at once; changed courses reach the records through the
// roster's observation.
#pragma once

#include "PUPTaskOperation.h"

class PUPRefreshRSVCoursesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
