#include "OrvelleKit/OVKPrivateIdentity.h"

#include "OrvelleKit/OVKKeychainProvider.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UUID.h"

namespace {

bool readData(const vorn::Dictionary& d, const char* key, std::optional<vorn::Data>& out) {
    const vorn::Value* v = d.find(key);
    if (!v) return true;
    if (!v->isData()) return false;
    out = *v->asData();
    return true;
}

}  // namespace

OVKPrivateIdentity::OVKPrivateIdentity(vorn::KeyedUnarchiver& coder)
    : identityPersistentId_(coder.decodeData("identityPersistentId")),
      stagedIdentityPersistentId_(coder.decodeData("stagedIdentityPersistentId")),
      commonNamePrefix_(coder.decodeString("commonNamePrefix").value_or("")) {}

std::optional<OVKPrivateIdentity> OVKPrivateIdentity::initWithDictionary(const vorn::Dictionary& dictionary) {
    OVKPrivateIdentity identity;
    if (!readData(dictionary, "IdentityPersistentID", identity.identityPersistentId_)) return std::nullopt;
    if (!readData(dictionary, "StagedIdentityPersistentID", identity.stagedIdentityPersistentId_)) return std::nullopt;
    if (const vorn::Value* prefix = dictionary.find("CommonNamePrefix")) {
        if (!prefix->isString()) return std::nullopt;
        identity.commonNamePrefix_ = *prefix->asString();
    }
    return identity;
}

vorn::Dictionary OVKPrivateIdentity::dictionaryValue() const {
    vorn::Dictionary d;
    if (identityPersistentId_) d.set("IdentityPersistentID", *identityPersistentId_);
    if (stagedIdentityPersistentId_) d.set("StagedIdentityPersistentID", *stagedIdentityPersistentId_);
    if (!commonNamePrefix_.empty()) d.set("CommonNamePrefix", commonNamePrefix_);
    return d;
}

void OVKPrivateIdentity::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    if (identityPersistentId_) coder.encodeData("identityPersistentId", *identityPersistentId_);
    if (stagedIdentityPersistentId_) coder.encodeData("stagedIdentityPersistentId", *stagedIdentityPersistentId_);
    if (!commonNamePrefix_.empty()) coder.encodeString("commonNamePrefix", commonNamePrefix_);
}

vorn::Expected<OVKPrivateIdentity> OVKPrivateIdentity::freshPrivateIdentityWithCommonNamePrefix(const std::string& prefix) {
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    if (!keychain) return vorn::makeUnexpected(*OVKKeychainProvider::sharedProvider().lastError());
    auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration(prefix + " " + vorn::UUID::random().uuidString()));
    if (!identity) return vorn::makeUnexpected(identity.error());
    auto reference = keychain->addIdentity(**identity, OVKOrvelleKeychainGroupIdentifier);
    if (!reference) return vorn::makeUnexpected(reference.error());
    OVKPrivateIdentity out;
    out.identityPersistentId_ = *reference;
    out.commonNamePrefix_ = prefix;
    return out;
}
