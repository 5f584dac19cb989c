#include "PUPSetCoursePermissionOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationManager.h"
#include "PUPFeature.h"
#include "PUPFeatureFactory.h"
#include "PUPFeatureToken.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPTokenAuthenticationProtocol.h"

#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKUsageStatistics.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPSetCoursePermissionOperation)

namespace {
const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}
}  // namespace

bool PUPSetCoursePermissionOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                      std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto set = std::dynamic_pointer_cast<OVKSetCoursePermissionRequest>(request);
    if (!set) {
        error = OVKInvalidParameterError("request");
        return false;
    }
    if (!set->feature()) {
        error = QNDInvalidParameterError("request.feature");
        return false;
    }
    if (!set->permission()) {
        error = QNDInvalidParameterError("request.permission");
        return false;
    }
    return true;
}

void PUPSetCoursePermissionOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    auto set = std::static_pointer_cast<OVKSetCoursePermissionRequest>(request);
    std::shared_ptr<PUPControlGroupEnrollmentRecord> record;
    if (set->courseIdentifier()) {
        record = context()->configurationManager()->enrollmentRecordWithIdentifier(*set->courseIdentifier());
        if (!record)
            return endOperationWithError(OVKErrorWithCodeAndUserInfo(
                OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, set->courseIdentifier()->stringValue()}}));
    }
    std::optional<vorn::Error> error;
    if (!updatePermissionForEnrollmentRecord(record, error)) return endOperationWithError(*error);
    endOperationWithResultObject();
}

bool PUPSetCoursePermissionOperation::updatePermissionForEnrollmentRecord(
    const std::shared_ptr<PUPControlGroupEnrollmentRecord>& record, std::optional<vorn::Error>& error) {
    auto set = std::static_pointer_cast<OVKSetCoursePermissionRequest>(request());
    const std::string name = set->feature().value_or("");
    const std::uint64_t permission = set->permission().value_or(0);
    operationLog().info("%{public}@: Setting permission: %{public}@ for feature: %{public}@", operationDescription(),
                        std::to_string(permission), name);
    auto feature = PUPFeatureFactory::featureForOVKFeature(name, record, context()->configurationManager());
    if (!feature->isModifiable()) {
        error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotModifiable,
                                            {{kOVKFeatureErrorKey, name.empty() ? std::string("<nil>") : name}});
        return false;
    }
    if (permission == feature->permission()) return true;
    if (permission & 2) {
        // An earlier consent to this feature no longer counts once it asks first.
        if (const auto& authenticator = context()->tokenAuthenticator())
            for (const auto& token : authenticator->authenticatedTokens())
                if (auto parsed = PUPFeatureToken::initWithString(token); parsed && parsed->feature() == name)
                    authenticator->deauthenticateToken(token);
    }
    feature->setPermission(permission);
    OVKUsageStatistics::logDidModifyPermission();
    vorn::NotificationCenter::defaultCenter().post(OVKStudentPermissionsDidChangeNotificationName);
    return true;
}
