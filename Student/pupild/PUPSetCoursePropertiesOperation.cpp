#include "PUPSetCoursePropertiesOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKCoursePropertyRequests.h"
#include "OrvelleKit/OVKKeychainProvider.h"

PUP_REGISTER_TASK_OPERATION(PUPSetCoursePropertiesOperation)

namespace {

const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}

}  // namespace

bool PUPSetCoursePropertiesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!PUPValidateRequestWithField<OVKSetCoursePropertiesRequest>(
            request, error, OVKInvalidParameterError("request"),
            [](const OVKSetCoursePropertiesRequest& r) { return r.courseIdentifier().has_value(); }, "request.courseIdentifier"))
        return false;
    const auto& r = static_cast<const OVKSetCoursePropertiesRequest&>(*request);
    if (r.courseName() && r.courseName()->empty()) {
        error = QNDInvalidParameterError("courseName");
        return false;
    }
    if (r.anchorCertificates() && r.anchorCertificates()->empty()) {
        error = QNDInvalidParameterError("certificates");
        return false;
    }
    return true;
}

void PUPSetCoursePropertiesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    const auto& r = static_cast<const OVKSetCoursePropertiesRequest&>(*request);
    const auto& manager = context()->configurationManager();
    auto stored = manager->enrollmentRecordWithIdentifier(*r.courseIdentifier());
    if (!stored)
        return endOperationWithError(
            OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, r.courseIdentifier()->stringValue()}}));
    auto record = stored->copy();
    if (!record->isModifiable()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeCourseNotModifiable));
    bool changed = false;
    if (r.courseName() && *r.courseName() != record->groupName()) {
        record->setGroupName(*r.courseName());
        changed = true;
    }
    if (r.clearsCourseDescription()) {
        record->setGroupDescription(std::nullopt);
        changed = true;
    } else if (r.courseDescription()) {
        record->setGroupDescription(*r.courseDescription());
        changed = true;
    }
    if (const auto& certificates = r.anchorCertificates()) {
        auto keychain = context()->keychain() ? context()->keychain() : OVKKeychainProvider::sharedProvider().keychain();
        std::vector<vorn::Data> references;
        for (const auto& data : *certificates) {
            auto certificate = keychain ? keychain->makeCertificateWithData(data) : nullptr;
            if (!certificate) {
                operationLog().error("%{public}@: Failed to initialize certificate %{public}@ from data", operationDescription(),
                                     std::to_string(data.size()) + " bytes");
                return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeKeychain));
            }
            auto reference = keychain->addCertificate(*certificate, OVKPupilDaemonKeychainGroupIdentifier);
            if (!reference) {
                operationLog().error("%{public}@: Failed to add certificate %{public}@ to keychain", operationDescription(),
                                     certificate->commonNames().empty() ? std::string("<no name>") : certificate->commonNames().front());
                return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeKeychain));
            }
            references.push_back(std::move(*reference));
        }
        record->setTrustedAnchorCertificatePersistentIDs(std::move(references));
    }
    if (!changed && !r.anchorCertificates()) return endOperationWithResultObject();
    if (auto saved = manager->upsertEnrollmentRecord(record); !saved) return endOperationWithError(saved.error());
    endOperationWithResultObject();
}
