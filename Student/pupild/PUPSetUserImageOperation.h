// Serves OVKSetUserImageRequest: the user's new photo (or none) goes into the
// image store and the record; answers the new identifier. A photo no record
// uses any more leaves the store with the record's save. Main thread.
#pragma once

#include "PUPTaskOperation.h"

class PUPSetUserImageOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
