// Serves OVKFetchMeCardRequest: the device owner's contact card as a user dictionary.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchMeCardOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
