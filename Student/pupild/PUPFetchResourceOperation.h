// Serves OVKFetchResourceRequest: the resource at resourceURL through the
// server resource cache (a missing URL fails validation: OrvelleKit error 2
// "request.resourceURL").
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchResourceOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchResourceOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
