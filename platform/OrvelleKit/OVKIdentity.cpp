#include "OrvelleKit/OVKIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

std::shared_ptr<OVKIdentity> OVKIdentity::makeWithCertificate(std::shared_ptr<OVKCertificate> certificate, EVP_PKEY* key) {
    if (!certificate || !key) return nullptr;
    if (X509_check_private_key(certificate->x509(), key) != 1) return nullptr;
    EVP_PKEY_up_ref(key);
    return std::make_shared<OVKIdentity>(Private{}, std::move(certificate), key);
}

std::shared_ptr<OVKIdentity> OVKIdentity::makeWithData(const vorn::Data& certificateDER, const vorn::Data& privateKeyDER) {
    auto certificate = OVKCertificate::makeWithData(certificateDER);
    if (!certificate || privateKeyDER.empty()) return nullptr;
    const unsigned char* p = privateKeyDER.data();
    EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, long(privateKeyDER.size()));
    if (!key) return nullptr;
    auto identity = makeWithCertificate(std::move(certificate), key);
    EVP_PKEY_free(key);
    return identity;
}

OVKIdentity::OVKIdentity(Private, std::shared_ptr<OVKCertificate> certificate, EVP_PKEY* key)
    : certificate_(std::move(certificate)), key_(key) {}

OVKIdentity::~OVKIdentity() {
    if (key_) EVP_PKEY_free(key_);
}

vorn::Data OVKIdentity::privateKeyData() const {
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key_);
    if (!info) return {};
    unsigned char* der = nullptr;
    int length = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
    PKCS8_PRIV_KEY_INFO_free(info);
    if (length <= 0) return {};
    vorn::Data out(der, der + length);
    OPENSSL_clear_free(der, std::size_t(length));
    return out;
}

std::string OVKIdentity::description() const {
    return "<OVKIdentity " + certificate_->description() + ">";
}

std::string OVKIdentity::privateKeyPEM() const {
    BIO* bio = BIO_new(BIO_s_secmem());
    if (!bio) return {};
    std::string out;
    if (PEM_write_bio_PKCS8PrivateKey(bio, key_, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        if (n > 0) out.assign(data, std::size_t(n));
    }
    BIO_free(bio);
    return out;
}
