// What the invitation operations of local clients (accept, browse, fetch, the
// connect-without-beacon assertion) need of the daemon: it forwards the
// invitations to its invitation session manager and counts browses and assertions.
// Reached through the operation's context. Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class PUPCourseInvitationServices {
public:
    virtual ~PUPCourseInvitationServices() = default;
    virtual std::vector<std::shared_ptr<OVKCourseInvitation>> courseInvitations() const = 0;
    virtual std::set<std::string> acceptedInvitationIdentifiers() const = 0;
    virtual vorn::Expected<void> acceptCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier,
                                                                      const std::string& pin,
                                                                      const vorn::Dictionary& studentInformation) = 0;
    virtual void startBrowsingForCourseInvitations() = 0;
    virtual void stopBrowsingForCourseInvitations() = 0;
    virtual void acquireConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) = 0;
    virtual void releaseConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) = 0;
};
