// The device's rolling identity set (ad-hoc configuration, managed profile):
// common names "member: <user identifier> <UUID>".
//
//   auto set = PUPRollingDeviceIdentitySet::initWithDictionary(configuration.dictionary(key));
#pragma once

#include "PUPRollingUserIdentitySet.h"

class PUPDevicePrivateIdentity;

class PUPRollingDeviceIdentitySet : public PUPRollingUserIdentitySet {
public:
    using PUPRollingUserIdentitySet::PUPRollingUserIdentitySet;
    static std::shared_ptr<PUPRollingDeviceIdentitySet> initWithDictionary(const vorn::Dictionary& dictionary);
    PUPRollingDeviceIdentitySet(const PUPDevicePrivateIdentity& identity, std::optional<std::string> userIdentifier);

    const char* className() const override { return "PUPRollingDeviceIdentitySet"; }
    std::shared_ptr<PUPRollingIdentitySet> copy() const override;
    std::optional<std::string> commonNamePrefix() const override;

    bool stagedCertificateCommonNameContainsMultipleMemberPrefixes() const;
    bool identityWithPersistentIDContainsMultipleMemberPrefixes(const std::optional<vorn::Data>& reference) const;
    // Flushes and replaces a staged identity whose name carries the member prefix twice.
    // Answers whether the set changed (its owner must then be stored).
    bool migrateFromCorruptStagedCertificateCommonNames();
};
