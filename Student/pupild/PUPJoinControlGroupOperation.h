// Serves OVKJoinControlGroupRequest: joins the course of an invitation. The
// teacher's anchor certificates and the identity the student presented (an
// invitation session's; main-server sessions have none) go into the keychain
// group "com.quorvin.pupild", and the course becomes an ad-hoc enrollment record.
//
// A join is refused before anything is stored when the student has no display
// name (OrvelleKit error 104) and ends without a record when no anchor could be
// stored (OrvelleKit error 20): a course no teacher can reach is no course.
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKKeychain;
class PUPRollingCourseIdentitySet;

class PUPJoinControlGroupOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }

    // The course's identity set, with the presented identity (when there is one) as active identity.
    std::shared_ptr<PUPRollingCourseIdentitySet> identitySetForCourseIdentifier(const RKMControlGroupIdentifier& identifier);
    std::shared_ptr<OVKKeychain> keychain() const;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
