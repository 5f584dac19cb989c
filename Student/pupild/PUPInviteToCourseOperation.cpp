#include "PUPInviteToCourseOperation.h"

#include "PUPAskAlertTextProvider_Vorn.h"
#include "PUPControlGroupEnrollmentRecord.h"
#include "PUPJoinControlGroupOperation.h"
#include "PUPRollingCourseIdentitySet.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKInviteToCourseRequest.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKUsageStatistics.h"
#include "Quendle/QNDError.h"

namespace {

const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}

void postInProcess(const char* name, vorn::Dictionary userInfo) {
    vorn::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

vorn::Value identifierArray(const std::string& course) { return vorn::Value(vorn::Array{vorn::Value(course)}); }

}  // namespace

PUPInviteToCourseOperation::PUPInviteToCourseOperation(std::shared_ptr<vorn::Coding> request,
                                                       std::shared_ptr<PUPTaskOperationContext> context,
                                                       std::weak_ptr<PUPInviteToCourseOperationDelegate> delegate)
    : PUPTaskOperation(request, std::move(context), delegate), inviteDelegate_(delegate) {
    setName(kClassName);
    auto invite = std::dynamic_pointer_cast<OVKInviteToCourseRequest>(request);
    VORN_PARAMETER_ASSERT(invite && !invite->validationError());
    invitation_ = invite->invitation();
}

bool PUPInviteToCourseOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto invite = std::dynamic_pointer_cast<OVKInviteToCourseRequest>(request);
    if (!invite) {
        error = OVKInvalidParameterError("request");
        return false;
    }
    error = invite->validationError();
    return !error;
}

std::shared_ptr<OVKKeychain> PUPInviteToCourseOperation::keychain() const {
    return OVKKeychainProvider::sharedProvider().keychain();
}

std::optional<std::string> PUPInviteToCourseOperation::localizedTextForFailureReason(std::int64_t reason) {
    switch (reason) {
    case OVKInviteToCourseFailureReasonInvalidPin:
        return OVKLocalizedString("The code that was entered is invalid. Verify the code is correct and try again.");
    case OVKInviteToCourseFailureReasonInvalidConfiguration: return OVKLocalizedString("Invalid configuration");
    case OVKInviteToCourseFailureReasonEnrollmentDenied: return OVKLocalizedString("Teacher rejected request to join course");
    case OVKInviteToCourseFailureReasonStudentNotSupported:
        return OVKLocalizedString(
            "The version of Vorn on this Vessa is not supported by the version of Orvelle app on the teacher’s Vessa");
    default: return std::nullopt;
    }
}

// MARK: - Announcing

void PUPInviteToCourseOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    operationLog().info("%{public}@: Invitation received for course %{public}@", operationDescription(), invitation_->description());
    postInProcess(OVKCourseInvitationsUpdatedNotificationName,
                  {{OVKCourseInvitationIdentifiersFoundUserInfoKey, identifierArray(courseString())}});
}

// MARK: - Accepting

void PUPInviteToCourseOperation::setAccepted(bool accepted) {
    accepted_ = accepted;
    // One assertion per operation, whatever the number of acceptances and verdicts.
    auto delegate = inviteDelegate();
    const auto& endpoint = context()->endpoint();
    if (accepted && !holdsAssertion_) {
        holdsAssertion_ = true;
        if (delegate && endpoint) delegate->acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(*endpoint);
    } else if (!accepted && holdsAssertion_) {
        holdsAssertion_ = false;
        if (delegate && endpoint) delegate->releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(*endpoint);
    }
}

void PUPInviteToCourseOperation::acceptInvitationWithPin(const std::string& pin, const vorn::Dictionary& studentInformation) {
    VORN_ASSERT_MAIN_THREAD();
    const auto& manager = context()->configurationManager();
    vorn::Dictionary information = studentInformation;
    information.erase(kOVKAdHocConfigurationStudentIdentifierKey);
    if (auto identifier = manager->adHocUserIdentifierForCourseWithIdentifier(courseIdentifier()))
        information.set(kOVKAdHocConfigurationStudentIdentifierKey, *identifier);

    operationLog().info("%{public}@: Accepted course invitation %{public}@", operationDescription(), courseString());
    setAccepted(true);

    information.erase(kOVKAdHocConfigurationStudentImageIdentifierKey);
    if (auto image = information.data(kOVKAdHocConfigurationStudentImageDataKey)) {
        auto stored = manager->storeUserImageData(*image);
        if (stored) information.set(kOVKAdHocConfigurationStudentImageIdentifierKey, *stored);
        else operationLog().error("%{public}@: Failed to store user image %{public}@", operationDescription(), stored.error().description());
    }

    auto userDictionary = manager->userDictionaryForCourseWithIdentifier(courseIdentifier(), information);
    postNotification(OVKInviteToCourseDidAcceptNotificationName,
                     {{OVKInviteToCourseStudentInformationUserInfoKey, vorn::Value(userDictionary)},
                      {OVKInviteToCoursePinUserInfoKey, pin}});
    postInProcess(OVKCourseInvitationsUpdatedNotificationName,
                  {{OVKCourseInvitationAcceptedUserInfoKey, identifierArray(courseString())}});

    vorn::Dictionary configuration = manager->adHocConfiguration();
    configuration.set(kOVKAdHocConfigurationEnabledKey, true);
    configuration.set(kOVKAdHocConfigurationDefaultStudentInformationKey, vorn::Value(information));
    if (!manager->setAdHocConfiguration(configuration))
        operationLog().error("%{public}@: Failed to store the student information", operationDescription());

    information.erase(kOVKAdHocConfigurationStudentImageDataKey);
    studentUser_ = OVKUser::initWithDictionary(information);
}

// MARK: - The teacher's verdict

void PUPInviteToCourseOperation::processNotification(const std::string& name, const vorn::Dictionary& userInfo) {
    if (!vorn::RunLoop::isMainThread()) {
        vorn::DispatchQueue::main().async([weak = weak_from_this(), name, userInfo] {
            if (auto self = std::static_pointer_cast<PUPInviteToCourseOperation>(weak.lock())) self->processNotification(name, userInfo);
        });
        return;
    }
    if (name == OVKInviteToCourseDidSucceedNotificationName) {
        // The teacher may only confirm what the student accepted: anything else would
        // enrol the device in a course of the teacher's choosing.
        if (!isExecuting() || isCancelled() || !accepted_) {
            operationLog().error("%{public}@: Ignoring a success for course %{public}@ without a pending acceptance",
                                 operationDescription(), courseString());
            return;
        }
        postInProcess(OVKCourseInvitationDidSucceedNotificationName, {{OVKCourseInvitationIdentifierUserInfoKey, courseString()}});
        joinCourse();
    } else if (name == OVKInviteToCourseDidFailNotificationName) {
        if (isExecuting() && !isCancelled()) failureVerdict(userInfo);
    }
}

void PUPInviteToCourseOperation::failureVerdict(const vorn::Dictionary& userInfo) {
    const auto* reason = userInfo.find(OVKInviteToCourseReasonUserInfoKey);
    const std::int64_t* number = reason ? reason->asInteger() : nullptr;
    auto text = number ? localizedTextForFailureReason(*number) : std::nullopt;
    if (!text) {
        operationLog().error("%{public}@: Ignoring a failure with an unknown reason", operationDescription());
        return;
    }
    if (*number == OVKInviteToCourseFailureReasonInvalidPin) OVKUsageStatistics::logDidEnterInvalidEnrollmentPin();
    else OVKUsageStatistics::logDidFailEnrollment();
    setAccepted(false);
    postInProcess(OVKCourseInvitationDidFailNotificationName,
                  {{OVKCourseInvitationIdentifierUserInfoKey, courseString()}, {OVKCourseInvitationLocalizedReasonUserInfoKey, *text}});
    postInProcess(OVKCourseInvitationsUpdatedNotificationName,
                  {{OVKCourseInvitationAcceptanceFailedUserInfoKey, identifierArray(courseString())}});
}

// MARK: - Joining

std::shared_ptr<PUPRollingCourseIdentitySet> PUPInviteToCourseOperation::identitySetForCourseIdentifier(
    const RKMControlGroupIdentifier& identifier) {
    // The identity the teacher saw during the invitation is the one the course keeps.
    return PUPJoinControlGroupOperation::identitySetWithPresentedIdentity(*context(), identifier, keychain().get(),
                                                                          operationDescription());
}

void PUPInviteToCourseOperation::joinCourse() {
    if (!isExecuting()) return;
    const auto& manager = context()->configurationManager();
    operationLog().info("%{public}@: Joining course %{public}@", operationDescription(), courseString());

    auto anchors = PUPJoinControlGroupOperation::addAnchorCertificates(*invitation_, keychain().get(), operationDescription());

    vorn::Dictionary instructor{{kOVKAdHocConfigurationStudentIdentifierKey, courseIdentifier().organizationUUID().uuidString()},
                                {kOVKAdHocConfigurationStudentDisplayNameKey, *invitation_->instructorName()}};
    if (const auto& image = invitation_->instructorImageData()) {
        auto stored = manager->storeUserImageData(*image);
        if (!stored) return endOperationWithError(stored.error());
        instructor.set(kOVKAdHocConfigurationStudentImageIdentifierKey, *stored);
    }
    auto instructorUser = OVKUser::initWithDictionary(instructor);

    PUPControlGroupEnrollmentRecord::Fields fields;
    fields.groupIdentifier = courseIdentifier();
    fields.groupName = *invitation_->courseName();
    fields.groupDescription = invitation_->courseDescription();
    fields.groupMascotType = invitation_->courseMascotType();
    fields.groupColorType = invitation_->courseColorType();
    fields.rollingCourseIdentitySet = identitySetForCourseIdentifier(courseIdentifier());
    if (instructorUser) fields.instructorsByIdentifier.emplace(instructorUser->userIdentifier(), *instructorUser);
    fields.trustedAnchorCertificatePersistentIDs = std::move(anchors);
    if (studentUser_) fields.groupUser = *studentUser_;
    fields.type = PUPControlGroupEnrollmentRecord::AdHoc;
    auto record = std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(fields));
    if (auto upserted = manager->upsertEnrollmentRecord(record); !upserted) return endOperationWithError(upserted.error());
    OVKUsageStatistics::logDidSuccessfullyEnroll();
    endOperationWithResultObject();
}

// MARK: - Ending

void PUPInviteToCourseOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    auto finish = [weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPInviteToCourseOperation>(weak.lock());
        if (!self) return;
        postInProcess(OVKCourseInvitationsUpdatedNotificationName,
                      {{OVKCourseInvitationIdentifiersLostUserInfoKey, identifierArray(self->courseString())}});
        self->setAccepted(false);
    };
    if (vorn::RunLoop::isMainThread()) finish();
    else vorn::DispatchQueue::main().async(finish);
}

void PUPInviteToCourseOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPInviteToCourseOperation>(weak.lock())) self->cancelIfNeeded();
    });
}

void PUPInviteToCourseOperation::cancelIfNeeded() {
    if (!isExecuting()) return;
    if (studentUser_ && !studentUser_->imageIdentifier().empty())
        (void)context()->configurationManager()->deleteUserImageDataWithIdentifier(studentUser_->imageIdentifier());
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
}
