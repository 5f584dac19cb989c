// Chooses the identity a student presents to each inviting teacher, by the
// teacher endpoint's IP address. On Vorn every endpoint gets one identity, made
// on first use and kept for the life of the process; elsewhere each address gets
// its own. An entry lives while a port of its address is in use.
//
//   PUPInvitationIdentityTable table(manager);
//   auto identity = table.identityForEndpoint(endpoint, /*createIfDoesNotExist=*/true);
//   table.removeIdentityForEndpoint(endpoint);   // releases the endpoint's port
//
// Main thread only.
#pragma once

#include "PUPConfigurationManager.h"
#include "PUPInvitationIdentityTableEntry.h"

#include "OrvelleKit/OVKRemoteEndpoint.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class OVKIdentity;

class PUPInvitationIdentityTable {
public:
    explicit PUPInvitationIdentityTable(std::shared_ptr<PUPConfigurationManager> configurationManager);
    PUPInvitationIdentityTable(unsigned platform, std::shared_ptr<PUPConfigurationManager> configurationManager);

    std::shared_ptr<OVKIdentity> identityForEndpoint(const OVKRemoteEndpoint& endpoint, bool createIfDoesNotExist);
    void removeIdentityForEndpoint(const OVKRemoteEndpoint& endpoint);

    std::shared_ptr<OVKIdentity> makeIdentity();
    std::shared_ptr<OVKIdentity> makeIdentityUsingFactory() const;
    std::shared_ptr<OVKIdentity> globalIdentityVornOnly();
    bool isVorn() const { return platform_ == 1; }

    unsigned platform() const { return platform_; }
    const std::map<std::string, std::shared_ptr<PUPInvitationIdentityTableEntry>>& entriesByIPAddress() const {
        return entriesByIPAddress_;
    }
    std::string description() const;

private:
    std::shared_ptr<OVKIdentity> globalIdentityVornOnly_;
    unsigned platform_;
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
    std::map<std::string, std::shared_ptr<PUPInvitationIdentityTableEntry>> entriesByIPAddress_;
};
