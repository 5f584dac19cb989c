// The student identity as earlier versions kept it: the keychain references of
// an identity and of a staged identity, and the prefix of the certificate
// common names. Read from old enrollment records so they can be moved on.
//
// Dictionary form: {"IdentityPersistentID": data, "StagedIdentityPersistentID": data,
// "CommonNamePrefix": string}; each key only when set.
//
//   auto legacy = OVKPrivateIdentity::initWithDictionary(record.dictionary("PrivateIdentity"));
//   auto fresh = OVKPrivateIdentity::freshPrivateIdentityWithCommonNamePrefix("member: 42");  // makes one in the keychain
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

class OVKPrivateIdentity : public vorn::Coding {
public:
    VORN_CODABLE(OVKPrivateIdentity)
    OVKPrivateIdentity() = default;
    explicit OVKPrivateIdentity(vorn::KeyedUnarchiver& coder);
    // nullopt when a key holds the wrong type.
    static std::optional<OVKPrivateIdentity> initWithDictionary(const vorn::Dictionary& dictionary);
    // A new identity "<prefix> <UUID>" added to the OrvelleKit keychain group.
    static vorn::Expected<OVKPrivateIdentity> freshPrivateIdentityWithCommonNamePrefix(const std::string& prefix);

    vorn::Dictionary dictionaryValue() const;
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;

    const std::optional<vorn::Data>& identityPersistentId() const { return identityPersistentId_; }
    void setIdentityPersistentId(std::optional<vorn::Data> v) { identityPersistentId_ = std::move(v); }
    const std::optional<vorn::Data>& stagedIdentityPersistentId() const { return stagedIdentityPersistentId_; }
    void setStagedIdentityPersistentId(std::optional<vorn::Data> v) { stagedIdentityPersistentId_ = std::move(v); }
    const std::string& commonNamePrefix() const { return commonNamePrefix_; }
    void setCommonNamePrefix(std::string v) { commonNamePrefix_ = std::move(v); }

    friend bool operator==(const OVKPrivateIdentity& a, const OVKPrivateIdentity& b) {
        return a.identityPersistentId_ == b.identityPersistentId_ &&
               a.stagedIdentityPersistentId_ == b.stagedIdentityPersistentId_ && a.commonNamePrefix_ == b.commonNamePrefix_;
    }

private:
    std::optional<vorn::Data> identityPersistentId_;
    std::optional<vorn::Data> stagedIdentityPersistentId_;
    std::string commonNamePrefix_;
};
