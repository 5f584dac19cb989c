// The student's side of joining a course by invitation, on an invitation session
// (PUPInvitationSessionManager makes it; the main task server never serves
// OVKInviteToCourseRequest). It stays running while the invitation is open:
// announces it, takes the student's acceptance with a PIN, hands PIN and student
// information to the teacher, and waits for the teacher's verdict. Success joins
// the course as an ad-hoc record and ends; a failure tells the student why and
// keeps waiting for another acceptance.
//
// Only a verdict that answers a pending acceptance counts: a success before any
// acceptance, or after a failure verdict, is ignored and logged. The
// connect-without-beacon assertion is held at most once: taken when an acceptance
// sets accepted, released by a failure verdict or at the end. The PIN is never
// logged, described or stored.
//
// Main thread only (cancel from any thread).
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/OVKRemoteEndpoint.h"
#include "OrvelleKit/OVKUser.h"

#include <optional>
#include <string>

class OVKKeychain;
class PUPRollingCourseIdentitySet;

// What the operation needs of whoever runs it: the connect-without-beacon assertion
// for the teacher's endpoint (the invitation session manager forwards to the session browser).
class PUPInviteToCourseOperationDelegate : public PUPTaskOperationDelegate {
public:
    virtual void acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) = 0;
    virtual void releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) = 0;
};

class PUPInviteToCourseOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPInviteToCourseOperation";
    PUPInviteToCourseOperation(std::shared_ptr<vorn::Coding> request, std::shared_ptr<PUPTaskOperationContext> context,
                               std::weak_ptr<PUPInviteToCourseOperationDelegate> delegate);

    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    const OVKCourseInvitation& invitation() const { return *invitation_; }
    std::shared_ptr<OVKCourseInvitation> sharedInvitation() const { return invitation_; }
    const RKMControlGroupIdentifier& courseIdentifier() const { return *invitation_->courseIdentifier(); }
    bool isAccepted() const { return accepted_; }
    const std::optional<OVKUser>& studentUser() const { return studentUser_; }

    // The student accepts (the manager calls it on the main thread).
    void acceptInvitationWithPin(const std::string& pin, const vorn::Dictionary& studentInformation);
    // The teacher's task notifications to this operation.
    void processNotification(const std::string& name, const vorn::Dictionary& userInfo) override;

    void joinCourse();
    std::shared_ptr<PUPRollingCourseIdentitySet> identitySetForCourseIdentifier(const RKMControlGroupIdentifier& identifier);
    std::shared_ptr<OVKKeychain> keychain() const;
    void cancel() override;

    // The student's text for a failure reason, or none for a reason that is none of the four.
    static std::optional<std::string> localizedTextForFailureReason(std::int64_t reason);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;

private:
    void cancelIfNeeded();
    void failureVerdict(const vorn::Dictionary& userInfo);
    void setAccepted(bool accepted);
    std::string courseString() const { return courseIdentifier().stringValue(); }
    std::shared_ptr<PUPInviteToCourseOperationDelegate> inviteDelegate() const { return inviteDelegate_.lock(); }

    std::shared_ptr<OVKCourseInvitation> invitation_;
    std::weak_ptr<PUPInviteToCourseOperationDelegate> inviteDelegate_;
    std::optional<OVKUser> studentUser_;
    bool accepted_ = false;
    bool holdsAssertion_ = false;
};
