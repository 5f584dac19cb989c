// Serves OVKAcceptCourseInvitationRequest (local clients only): accepts an open
// invitation with the request's PIN, or asks the student for it in a system alert
// with a secure text field. Ends once the PIN was handed to the invitation; the
// teacher's answer follows as invitation notifications. The PIN is never logged.
#pragma once

#include "PUPTaskOperation.h"

class PUPShowUserNotificationOperation;

class PUPAcceptCourseInvitationOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;

    // The prompt's options for an invitation (texts localized), and its flags.
    static vorn::Dictionary promptOptions(const OVKCourseInvitation& invitation);
    static constexpr std::uint64_t kPromptFlags = 65539;  // plain alert, first text field secure

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void promptOperationDidFinish(PUPShowUserNotificationOperation& prompt);
    void handOver(const std::string& pin, bool prompted);
    std::shared_ptr<PUPShowUserNotificationOperation> prompt_;
    vorn::Dictionary information_;  // the request's, else the stored default
};
