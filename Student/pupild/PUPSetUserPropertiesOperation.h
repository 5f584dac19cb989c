// Serves OVKSetUserPropertiesRequest: changes the named course user's names,
// name source, contact-card preference and photo (the old photo leaves the
// store), stores the record and posts "PUPUserPropertiesDidChangeNotificationName".
// A request with only identifiers changes and posts nothing. Main thread.
#pragma once

#include "PUPTaskOperation.h"

class PUPSetUserPropertiesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
