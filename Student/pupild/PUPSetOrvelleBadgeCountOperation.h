// Serves OVKSetOrvelleBadgeCountRequest: the Orvelle app's icon shows the
// request's number (0 shows a zero). No question, no exclusivity.
#pragma once

#include "PUPTaskOperation.h"

class PUPSetOrvelleBadgeCountOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPSetOrvelleBadgeCountOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
