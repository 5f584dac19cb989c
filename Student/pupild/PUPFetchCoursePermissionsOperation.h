// Serves OVKFetchCoursePermissionsRequest: every class feature's permission
// and whether the student may change it, for one course, any visible course
// when none is named, or the device when there is none.
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKFeaturePermissionResultObject.h"

class PUPFetchCoursePermissionsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    std::map<std::string, std::shared_ptr<OVKFeaturePermissionResultObject>> permissionsByFeatureForEnrollmentRecord(
        const std::shared_ptr<PUPControlGroupEnrollmentRecord>& record) const;
    static std::shared_ptr<OVKFeaturePermissionResultObject> permissionResultObjectWithPermission(std::uint64_t permission,
                                                                                                  bool modifiable);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
