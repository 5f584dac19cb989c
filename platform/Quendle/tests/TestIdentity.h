// A fresh self-signed EC P-256 identity (certificate and key as PEM), made
// for one test run; nothing is stored.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

namespace qndtest {

struct TestIdentity {
    std::string certificatePEM;
    std::string privateKeyPEM;
};

// Signed by `issuerKey`/`issuerName` when given, else by itself.
inline TestIdentity makeTestIdentity(const std::string& commonName, const TestIdentity* issuer = nullptr) {
    auto bioText = [](BIO* bio) {
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        std::string s(data, static_cast<std::size_t>(n));
        BIO_free(bio);
        return s;
    };
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::hash<std::string>{}(commonName) & 0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 30);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    EVP_PKEY* signer = key;
    if (issuer) {
        BIO* kb = BIO_new_mem_buf(issuer->privateKeyPEM.data(), static_cast<int>(issuer->privateKeyPEM.size()));
        signer = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(kb);
        BIO* cb = BIO_new_mem_buf(issuer->certificatePEM.data(), static_cast<int>(issuer->certificatePEM.size()));
        X509* issuerCert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        X509_set_issuer_name(x, X509_get_subject_name(issuerCert));
        X509_free(issuerCert);
    } else {
        X509_set_issuer_name(x, name);
        // A self-signed identity may serve as an anchor that signs others.
        X509_EXTENSION* ca = X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(x, ca, -1);
        X509_EXTENSION_free(ca);
    }
    X509_sign(x, signer, EVP_sha256());
    BIO* certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, x);
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    TestIdentity identity{bioText(certBio), bioText(keyBio)};
    if (signer != key) EVP_PKEY_free(signer);
    EVP_PKEY_free(key);
    X509_free(x);
    return identity;
}

}  // namespace qndtest
