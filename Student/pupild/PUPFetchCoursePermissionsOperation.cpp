#include "PUPFetchCoursePermissionsOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationManager.h"
#include "PUPFeatureFactory.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchCoursePermissionsOperation)

bool PUPFetchCoursePermissionsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                         std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchCoursePermissionsRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

std::shared_ptr<OVKFeaturePermissionResultObject> PUPFetchCoursePermissionsOperation::permissionResultObjectWithPermission(
    std::uint64_t permission, bool modifiable) {
    auto result = std::make_shared<OVKFeaturePermissionResultObject>();
    result->setPermission(permission);
    result->setModifiable(modifiable);
    return result;
}

std::map<std::string, std::shared_ptr<OVKFeaturePermissionResultObject>>
PUPFetchCoursePermissionsOperation::permissionsByFeatureForEnrollmentRecord(
    const std::shared_ptr<PUPControlGroupEnrollmentRecord>& record) const {
    std::map<std::string, std::shared_ptr<OVKFeaturePermissionResultObject>> permissions;
    for (const auto& name : OVKFeatures::allOrvelleOVKFeatures()) {
        auto feature = PUPFeatureFactory::featureForOVKFeature(name, record, context()->configurationManager());
        permissions[name] = permissionResultObjectWithPermission(feature->permission(), feature->isModifiable());
    }
    return permissions;
}

void PUPFetchCoursePermissionsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    auto fetch = std::static_pointer_cast<OVKFetchCoursePermissionsRequest>(request);
    const auto& manager = context()->configurationManager();
    std::shared_ptr<PUPControlGroupEnrollmentRecord> record;
    if (fetch->courseIdentifier()) {
        record = manager->enrollmentRecordWithIdentifier(*fetch->courseIdentifier());
        if (!record)
            return endOperationWithError(OVKErrorWithCodeAndUserInfo(
                OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, fetch->courseIdentifier()->stringValue()}}));
    } else {
        auto visible = manager->visibleGroupEnrollmentRecords();
        if (!visible.empty()) record = visible.front();
    }
    auto result = std::make_shared<OVKFetchCoursePermissionsResultObject>();
    result->setPermissionsByFeature(permissionsByFeatureForEnrollmentRecord(record));
    endOperationWithResultObject(result);
}
