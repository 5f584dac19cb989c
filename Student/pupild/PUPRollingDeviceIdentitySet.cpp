#include "PUPRollingDeviceIdentitySet.h"

#include "PUPDevicePrivateIdentity.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKKeychain.h"

std::shared_ptr<PUPRollingDeviceIdentitySet> PUPRollingDeviceIdentitySet::initWithDictionary(const vorn::Dictionary& dictionary) {
    auto set = std::make_shared<PUPRollingDeviceIdentitySet>();
    set->readUserKeys(dictionary);
    return set;
}

PUPRollingDeviceIdentitySet::PUPRollingDeviceIdentitySet(const PUPDevicePrivateIdentity& identity,
                                                         std::optional<std::string> userIdentifier)
    : PUPRollingUserIdentitySet(identity.identityPersistentId(), identity.stagedIdentityPersistentId(),
                                std::move(userIdentifier)) {}

std::shared_ptr<PUPRollingIdentitySet> PUPRollingDeviceIdentitySet::copy() const {
    return std::make_shared<PUPRollingDeviceIdentitySet>(*this);
}

std::optional<std::string> PUPRollingDeviceIdentitySet::commonNamePrefix() const {
    return std::string("member: ") + PUPRollingUserIdentitySet::commonNamePrefix().value_or("");
}

bool PUPRollingDeviceIdentitySet::identityWithPersistentIDContainsMultipleMemberPrefixes(
    const std::optional<vorn::Data>& reference) const {
    if (!reference) return false;
    auto certificate = cachedCertificateWithPersistentID(*reference);
    if (!certificate) return false;
    for (const auto& name : certificate->commonNames())
        if (name.rfind("member: member:", 0) == 0) return true;
    return false;
}

bool PUPRollingDeviceIdentitySet::stagedCertificateCommonNameContainsMultipleMemberPrefixes() const {
    return identityWithPersistentIDContainsMultipleMemberPrefixes(stagedIdentityPersistentID());
}

bool PUPRollingDeviceIdentitySet::migrateFromCorruptStagedCertificateCommonNames() {
    if (!stagedCertificateCommonNameContainsMultipleMemberPrefixes()) return false;
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    log.info("Flushing staged identity because common name contains multiple member prefixes.");
    flushStagedIdentity();
    refreshIdentities();
    return true;
}
