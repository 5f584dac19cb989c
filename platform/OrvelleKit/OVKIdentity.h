// A certificate with its private key (EC P-256). Made by the keychain; the
// private key is never logged nor part of the description.
//
//   auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("Ms Smith"));
//   identity->certificate()->commonNames();
//   auto der = identity->privateKeyData();   // PKCS#8 DER, for the one place that hands a key over
//
// Immutable and thread-safe.
#pragma once

#include "OrvelleKit/OVKCertificate.h"

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

class OVKIdentity {
public:
    // nullptr when the key does not belong to the certificate or cannot be read.
    static std::shared_ptr<OVKIdentity> makeWithCertificate(std::shared_ptr<OVKCertificate> certificate, EVP_PKEY* key);
    static std::shared_ptr<OVKIdentity> makeWithData(const vorn::Data& certificateDER, const vorn::Data& privateKeyDER);
    struct Private {};
    OVKIdentity(Private, std::shared_ptr<OVKCertificate> certificate, EVP_PKEY* key);
    ~OVKIdentity();
    OVKIdentity(const OVKIdentity&) = delete;
    OVKIdentity& operator=(const OVKIdentity&) = delete;

    const std::shared_ptr<OVKCertificate>& certificate() const { return certificate_; }
    vorn::Data privateKeyData() const;
    // PKCS#8 PEM, for handing to a TLS transport; treat it as the secret it is.
    std::string privateKeyPEM() const;
    EVP_PKEY* privateKey() const { return key_; }  // owned by this object
    // The certificate's description; the key is not shown.
    std::string description() const;

private:
    std::shared_ptr<OVKCertificate> certificate_;
    EVP_PKEY* key_ = nullptr;
};
