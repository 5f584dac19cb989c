// Serves OVKFetchUserImageRequest: the user's photo, downloaded from an https
// image URL, else the stored one. Cancelled before it arrives: Quendle error 404.
#pragma once

#include "PUPTaskOperation.h"

class PUPFetchUserImageOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
