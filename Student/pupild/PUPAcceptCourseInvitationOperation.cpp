#include "PUPAcceptCourseInvitationOperation.h"

#include "PUPAskAlertTextProvider_Vorn.h"
#include "PUPShowUserNotificationOperation.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPUserNotificationResultObject.h"

#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKAcceptCourseInvitationRequest.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"
#include "SystemAlerts/SystemAlertService.h"

PUP_REGISTER_TASK_OPERATION(PUPAcceptCourseInvitationOperation)

namespace {

const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}

bool hasAName(const vorn::Dictionary& information) {
    return information.contains(kOVKAdHocConfigurationStudentDisplayNameKey) ||
           information.contains(kOVKAdHocConfigurationStudentGivenNameKey) ||
           information.contains(kOVKAdHocConfigurationStudentFamilyNameKey);
}

}  // namespace

bool PUPAcceptCourseInvitationOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                         std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto accept = std::dynamic_pointer_cast<OVKAcceptCourseInvitationRequest>(request);
    if (!accept) {
        error = OVKInvalidParameterError("request");
        return false;
    }
    error = accept->validationError();
    return !error;
}

vorn::Dictionary PUPAcceptCourseInvitationOperation::promptOptions(const OVKCourseInvitation& invitation) {
    return {
        {vorn::kSystemAlertHeaderKey, PUPAskAlertTextProvider_Vorn::localizedFormat("Enroll in %@", invitation.courseName().value_or(""))},
        {vorn::kSystemAlertMessageKey,
         PUPAskAlertTextProvider_Vorn::localizedFormat("Enrolling in this class allows %@ to manage this device while you are "
                                                       "attending class. Enter the pincode to enroll in this class:",
                                                       invitation.instructorName().value_or(""))},
        {vorn::kSystemAlertTextFieldTitlesKey, OVKLocalizedString("Pincode")},
        {vorn::kSystemAlertDefaultButtonKey, OVKLocalizedString("Enroll")},
        {vorn::kSystemAlertAlternateButtonKey, OVKLocalizedString("Cancel")},
        {vorn::kSystemAlertTopMostKey, true},
        {vorn::kSystemAlertDismissOnLockKey, false},
        {vorn::kSystemAlertDontDismissOnUnlockKey, true},
    };
}

void PUPAcceptCourseInvitationOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    auto accepting = std::static_pointer_cast<OVKAcceptCourseInvitationRequest>(request);
    const auto& manager = context()->configurationManager();
    const auto& course = *accepting->courseIdentifier();
    // Step 1's information serves both paths: the request's, else the stored default.
    information_ = accepting->studentInformation() ? *accepting->studentInformation() : manager->adHocDefaultStudentInformation();
    if (!accepting->studentInformation() && information_.empty()) {
        operationLog().error("%{public}@: student information not provided", operationDescription());
        return endOperationWithError(QNDInvalidParameterError("request.studentInformation"));
    }
    if (!hasAName(information_)) {
        operationLog().error("%{public}@: student does not have a display name", operationDescription());
        return endOperationWithError(QNDInvalidParameterError("request.studentInformation"));
    }
    if (accepting->pin()) return handOver(*accepting->pin(), false);

    auto services = context()->invitationServices();
    std::shared_ptr<OVKCourseInvitation> invitation;
    if (services)
        for (const auto& open : services->courseInvitations())
            if (open->courseIdentifier() == course) invitation = open;  // the last one wins
    if (!invitation) {
        operationLog().error("%{public}@: Tried to accept an invitation that does not exist", operationDescription());
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, course.stringValue()}}));
    }
    auto options = promptOptions(*invitation);
    for (const auto& [key, value] : PUPShowUserNotificationOperation::requiredNotificationOptions()) options.set(key, value);
    prompt_ = std::make_shared<PUPShowUserNotificationOperation>(std::move(options), 0, kPromptFlags);
    std::weak_ptr<PUPAcceptCourseInvitationOperation> weak =
        std::static_pointer_cast<PUPAcceptCourseInvitationOperation>(shared_from_this());
    prompt_->addTarget(weak, [weak](QNDOperation&) {
        // The daemon's acceptance is called on the main thread, wherever the event comes.
        vorn::DispatchQueue::main().async([weak] {
            auto self = weak.lock();
            if (self && self->prompt_) self->promptOperationDidFinish(*self->prompt_);
        });
    }, QNDOperationEventFinished);
    operationLog().info("Prompting user for pin code to enroll in course");
    ovk_backgroundQueue().addOperation(prompt_);
}

void PUPAcceptCourseInvitationOperation::promptOperationDidFinish(PUPShowUserNotificationOperation& prompt) {
    auto keep = prompt_;
    prompt_.reset();
    if (!isExecuting()) return;
    auto result = std::dynamic_pointer_cast<PUPUserNotificationResultObject>(prompt.resultObject());
    if (!result) {
        // No alert was shown (or it failed): there is no PIN to hand over.
        return endOperationWithError(prompt.error().value_or(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled)));
    }
    if (result->selectedResponse() != vorn::kSystemAlertDefaultResponse) {
        operationLog().info("%{public}@: User cancelled pin code prompt", operationDescription());
        return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    }
    const auto* values = result->responseDictionary().find(vorn::kSystemAlertTextFieldValuesKey);
    std::optional<std::string> pin;
    if (values && values->asString()) pin = *values->asString();
    else if (values && values->asArray() && !values->asArray()->empty() && values->asArray()->front().asString())
        pin = *values->asArray()->front().asString();
    if (!pin) {
        operationLog().error("%{public}@: The pin code prompt answered no pin code", operationDescription());
        return endOperationWithError(QNDInvalidParameterError("pin"));
    }
    handOver(*pin, true);
}

void PUPAcceptCourseInvitationOperation::handOver(const std::string& pin, bool prompted) {
    const auto& course = *requestAs<OVKAcceptCourseInvitationRequest>()->courseIdentifier();
    auto services = context()->invitationServices();
    auto accepted = services ? services->acceptCourseInvitationWithIdentifier(course, pin, information_)
                             : vorn::Expected<void>(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(
                                   OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, course.stringValue()}})));
    if (accepted) {
        if (prompted) operationLog().info("Successfully enrolled in course with pin the user entered");
        else operationLog().info("%{public}@: Accepted course invitation with provided pin code", operationDescription());
        return endOperationWithResultObject();
    }
    // The error, never the PIN.
    if (prompted) operationLog().error("Failed to enroll in course with user entered pin %{public}@", accepted.error().description());
    else operationLog().error("%{public}@: Failed to accept course invitation with provided pin code %{public}@",
                              operationDescription(), accepted.error().description());
    endOperationWithError(accepted.error());
}

void PUPAcceptCourseInvitationOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPAcceptCourseInvitationOperation>(weak.lock());
        if (!self || !self->isExecuting()) return;
        // The prompt's end (404) ends this one.
        if (self->prompt_) self->prompt_->cancel();
        else self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
