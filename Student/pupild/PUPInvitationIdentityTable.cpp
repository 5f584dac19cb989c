#include "PUPInvitationIdentityTable.h"

#include "PUPInvitationIdentityFactory.h"

#include "Foundation/Assert.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKSystemInfo.h"

#include <cstdio>

PUPInvitationIdentityTable::PUPInvitationIdentityTable(std::shared_ptr<PUPConfigurationManager> configurationManager)
    : PUPInvitationIdentityTable(OVKSystemInfo::sharedSystemInfo().platform(), std::move(configurationManager)) {}

PUPInvitationIdentityTable::PUPInvitationIdentityTable(unsigned platform,
                                                       std::shared_ptr<PUPConfigurationManager> configurationManager)
    : platform_(platform), configurationManager_(std::move(configurationManager)) {}

std::shared_ptr<OVKIdentity> PUPInvitationIdentityTable::identityForEndpoint(const OVKRemoteEndpoint& endpoint,
                                                                            bool createIfDoesNotExist) {
    auto it = entriesByIPAddress_.find(endpoint.ipAddress());
    if (it == entriesByIPAddress_.end()) {
        if (!createIfDoesNotExist) return nullptr;
        it = entriesByIPAddress_.emplace(endpoint.ipAddress(), std::make_shared<PUPInvitationIdentityTableEntry>(makeIdentity())).first;
    }
    if (createIfDoesNotExist) it->second->ports().insert(endpoint.port());
    return it->second->identity();
}

void PUPInvitationIdentityTable::removeIdentityForEndpoint(const OVKRemoteEndpoint& endpoint) {
    auto it = entriesByIPAddress_.find(endpoint.ipAddress());
    if (it == entriesByIPAddress_.end()) return;
    it->second->ports().erase(endpoint.port());
    if (it->second->ports().empty()) entriesByIPAddress_.erase(it);
}

std::shared_ptr<OVKIdentity> PUPInvitationIdentityTable::makeIdentity() {
    return isVorn() ? globalIdentityVornOnly() : makeIdentityUsingFactory();
}

std::shared_ptr<OVKIdentity> PUPInvitationIdentityTable::makeIdentityUsingFactory() const {
    return PUPInvitationIdentityFactory(configurationManager_).makeInvitationIdentity();
}

std::shared_ptr<OVKIdentity> PUPInvitationIdentityTable::globalIdentityVornOnly() {
    VORN_ASSERT(isVorn(), "The global identity should only be used on Vorn");
    // Tried again on a later use while none could be made.
    if (!globalIdentityVornOnly_) globalIdentityVornOnly_ = makeIdentityUsingFactory();
    return globalIdentityVornOnly_;
}

std::string PUPInvitationIdentityTable::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string entries = "{";
    for (const auto& [ip, entry] : entriesByIPAddress_)
        entries += (entries.size() > 1 ? ", " : "") + ip + " = " + entry->description();
    entries += "}";
    return std::string("<PUPInvitationIdentityTable: ") + address + " { entriesByIPAddress = " + entries + " }>";
}
