// Serves OVKFetchCourseInvitationsRequest (local clients only): the open
// invitations and the accepted identifiers, once.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchCourseInvitationsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
