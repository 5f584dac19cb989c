#include "PUPInvitationIdentityFactory.h"

#include "PUPRollingDeviceIdentitySet.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

}  // namespace

std::optional<std::string> PUPInvitationIdentityFactory::userIdentifier() const {
    return configurationManager_ ? configurationManager_->adHocBaseUserIdentifier() : std::nullopt;
}

std::shared_ptr<OVKKeychain> PUPInvitationIdentityFactory::keychain() const {
    return OVKKeychainProvider::sharedProvider().keychain();
}

OVKIdentityConfiguration PUPInvitationIdentityFactory::makeInvitationIdentityConfiguration() const {
    return PUPRollingDeviceIdentitySet(std::nullopt, std::nullopt, userIdentifier()).identityConfiguration();
}

std::shared_ptr<OVKIdentity> PUPInvitationIdentityFactory::makeInvitationIdentity() const {
    auto chain = keychain();
    auto identity = chain ? chain->makeIdentityWithConfiguration(makeInvitationIdentityConfiguration())
                          : vorn::Expected<std::shared_ptr<OVKIdentity>>(nullptr);
    if (!identity || !*identity) {
        generalLog().error("Failed to create invitation identity");
        return nullptr;
    }
    return *identity;
}
