// Serves OVKEmptyRequest: logs and ends with no result (a round trip that
// touches nothing, whoever is logged in).
#pragma once

#include "PUPTaskOperation.h"

class PUPEmptyOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
