// Makes the identity a student presents to a teacher who invites them: a fresh
// identity for the ad-hoc base user, not stored in any access group (joining a
// course stores it).
//
//   auto identity = PUPInvitationIdentityFactory(manager).makeInvitationIdentity();   // nullptr on failure
#pragma once

#include "PUPConfigurationManager.h"

#include "OrvelleKit/OVKIdentityConfiguration.h"

#include <memory>
#include <optional>
#include <string>

class OVKIdentity;
class OVKKeychain;

class PUPInvitationIdentityFactory {
public:
    explicit PUPInvitationIdentityFactory(std::shared_ptr<PUPConfigurationManager> configurationManager)
        : configurationManager_(std::move(configurationManager)) {}

    std::shared_ptr<OVKIdentity> makeInvitationIdentity() const;
    OVKIdentityConfiguration makeInvitationIdentityConfiguration() const;
    std::optional<std::string> userIdentifier() const;
    std::shared_ptr<OVKKeychain> keychain() const;

private:
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
};
