#include "PUPJoinControlGroupOperation.h"

#include "PUPControlGroupEnrollmentRecord.h"
#include "PUPRollingCourseIdentitySet.h"
#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKJoinControlGroupRequest.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPJoinControlGroupOperation)

namespace {

const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}

}  // namespace

bool PUPJoinControlGroupOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                   std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto join = std::dynamic_pointer_cast<OVKJoinControlGroupRequest>(request);
    const char* missing = nullptr;
    if (!join) missing = "request";
    else if (!join->invitation()) missing = "request.invitation";
    else if (!join->invitation()->courseIdentifier()) missing = "request.invitation.courseIdentifier";
    else if (!join->invitation()->courseName()) missing = "request.invitation.courseName";
    else if (!join->invitation()->instructorName()) missing = "request.invitation.instructorName";
    else if (join->invitation()->anchorCertificateDatas().empty()) missing = "request.invitation.anchorCertificates";
    if (!missing) return true;
    error = QNDInvalidParameterError(missing);
    return false;
}

std::shared_ptr<OVKKeychain> PUPJoinControlGroupOperation::keychain() const {
    return OVKKeychainProvider::sharedProvider().keychain();
}

std::shared_ptr<PUPRollingCourseIdentitySet> PUPJoinControlGroupOperation::identitySetWithPresentedIdentity(
    const PUPTaskOperationContext& context, const RKMControlGroupIdentifier& identifier, OVKKeychain* keychain,
    const std::string& logPrefix) {
    std::optional<vorn::Data> active;
    // Sessions of the main server present no identity: the set then starts
    // empty and the configuration's next refresh generates its active identity.
    if (const auto& identity = context.studentIdentity()) {
        auto added = keychain ? keychain->addIdentity(*identity, OVKPupilDaemonKeychainGroupIdentifier)
                              : vorn::Expected<vorn::Data>(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeKeychain)));
        if (added) active = *added;
        else operationLog().error("%{public}@: Failed to add the student identity to keychain: %{public}@", logPrefix,
                                  added.error().description());
    }
    return std::make_shared<PUPRollingCourseIdentitySet>(active, std::nullopt,
                                                         context.configurationManager()->adHocBaseUserIdentifier(), identifier);
}

std::shared_ptr<PUPRollingCourseIdentitySet> PUPJoinControlGroupOperation::identitySetForCourseIdentifier(
    const RKMControlGroupIdentifier& identifier) {
    return identitySetWithPresentedIdentity(*context(), identifier, keychain().get(), operationDescription());
}

std::vector<vorn::Data> PUPJoinControlGroupOperation::addAnchorCertificates(const OVKCourseInvitation& invitation,
                                                                            OVKKeychain* keychain, const std::string& logPrefix) {
    if (!keychain) return {};
    return ovk_mapUsingBlock(invitation.anchorCertificateDatas(), [&](const vorn::Data& data) -> std::optional<vorn::Data> {
        auto certificate = keychain->makeCertificateWithData(data);
        if (!certificate) return std::nullopt;  // not one DER certificate
        auto added = keychain->addCertificate(*certificate, OVKPupilDaemonKeychainGroupIdentifier);
        if (!added) {
            operationLog().error("%{public}@: Failed to add certificate %{public}@ to keychain", logPrefix, certificate->description());
            return std::nullopt;
        }
        return *added;
    });
}

void PUPJoinControlGroupOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    const auto& invitation = *std::static_pointer_cast<OVKJoinControlGroupRequest>(request)->invitation();
    const auto& course = *invitation.courseIdentifier();
    const auto& manager = context()->configurationManager();
    operationLog().info("%{public}@: Invitation received for class %{public}@", operationDescription(),
                        course.stringValue() + " \"" + *invitation.courseName() + "\"");

    // The student as the course will know them; checked before the keychain is touched.
    vorn::Dictionary student = manager->adHocDefaultStudentInformation();
    student.erase(kOVKAdHocConfigurationStudentIdentifierKey);
    if (auto identifier = manager->adHocUserIdentifierForCourseWithIdentifier(course))
        student.set(kOVKAdHocConfigurationStudentIdentifierKey, *identifier);
    if (!student.find(kOVKAdHocConfigurationStudentDisplayNameKey))
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoStudentDisplayName));
    auto studentUser = OVKUser::initWithDictionary(student);
    if (!studentUser)
        return endOperationWithError(OVKInvalidParameterError("adHocDefaultStudentInformation"));

    vorn::Dictionary instructor{{kOVKAdHocConfigurationStudentIdentifierKey, course.organizationUUID().uuidString()},
                                {kOVKAdHocConfigurationStudentDisplayNameKey, *invitation.instructorName()}};
    std::optional<std::string> imageIdentifier;
    if (const auto& image = invitation.instructorImageData()) {
        auto stored = manager->storeUserImageData(*image);
        if (!stored) return endOperationWithError(stored.error());
        imageIdentifier = *stored;
        instructor.set(kOVKAdHocConfigurationStudentImageIdentifierKey, *imageIdentifier);
    }
    auto instructorUser = OVKUser::initWithDictionary(instructor);
    auto forgetImage = [&] {
        if (imageIdentifier) (void)manager->deleteUserImageDataWithIdentifier(*imageIdentifier);
    };

    auto anchors = addAnchorCertificates(invitation, keychain().get(), operationDescription());
    if (anchors.empty()) {
        forgetImage();
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(
            OVKErrorCodeKeychain, {{vorn::kLocalizedDescriptionKey, "No anchor certificate of the invitation could be stored"}}));
    }

    PUPControlGroupEnrollmentRecord::Fields fields;
    fields.groupIdentifier = course;
    fields.groupName = *invitation.courseName();
    fields.groupDescription = invitation.courseDescription();
    fields.groupMascotType = invitation.courseMascotType();
    fields.groupColorType = invitation.courseColorType();
    fields.rollingCourseIdentitySet = identitySetForCourseIdentifier(course);
    if (instructorUser) fields.instructorsByIdentifier.emplace(instructorUser->userIdentifier(), *instructorUser);
    fields.trustedAnchorCertificatePersistentIDs = std::move(anchors);
    fields.groupUser = *studentUser;
    fields.type = PUPControlGroupEnrollmentRecord::AdHoc;
    auto record = std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(fields));
    if (auto upserted = manager->upsertEnrollmentRecord(record); !upserted) {
        forgetImage();
        return endOperationWithError(upserted.error());
    }
    endOperationWithResultObject();
}
