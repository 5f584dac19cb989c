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

#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <string>
#include <vector>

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

    // Shared with the invitation's own join: the invitation's anchors added to
    // "com.quorvin.pupild" (data that is no certificate is skipped, a failed add is
    // logged with `logPrefix` and skipped), their references in invitation order.
    static std::vector<vorn::Data> addAnchorCertificates(const OVKCourseInvitation& invitation, OVKKeychain* keychain,
                                                         const std::string& logPrefix);
    // The course's identity set with the presented identity (when there is one) added
    // to "com.quorvin.pupild" as its active identity.
    static std::shared_ptr<PUPRollingCourseIdentitySet> identitySetWithPresentedIdentity(
        const PUPTaskOperationContext& context, const RKMControlGroupIdentifier& identifier, OVKKeychain* keychain,
        const std::string& logPrefix);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
