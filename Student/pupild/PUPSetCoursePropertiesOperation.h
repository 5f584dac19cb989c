// Serves OVKSetCoursePropertiesRequest: a new name, description or set of
// trusted certificates for an ad-hoc course (OrvelleKit 12 not enrolled, 5 not
// modifiable, 20 a certificate that does not parse or cannot be stored; the
// record is then left as it was). A request that changes nothing writes nothing.
#pragma once

#include "PUPTaskOperation.h"

class PUPSetCoursePropertiesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
