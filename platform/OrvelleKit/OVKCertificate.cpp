#include "OrvelleKit/OVKCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <ctime>

namespace {

std::optional<vorn::Date> dateFromASN1(const ASN1_TIME* time) {
    std::tm tm{};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
    return vorn::Date::fromUnixTime(double(timegm(&tm)));
}

std::string hex(const unsigned char* bytes, unsigned length) {
    std::string out;
    char digits[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        out += digits;
    }
    return out;
}

}  // namespace

std::shared_ptr<OVKCertificate> OVKCertificate::makeWithX509(X509* certificate) {
    if (!certificate) return nullptr;
    unsigned char* der = nullptr;
    int length = i2d_X509(certificate, &der);
    if (length <= 0) return nullptr;
    auto out = std::make_shared<OVKCertificate>(Private{});
    out->der_.assign(der, der + length);
    OPENSSL_free(der);
    X509_up_ref(certificate);
    out->x509_ = certificate;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestLength = 0;
    if (!X509_digest(certificate, EVP_sha256(), digest, &digestLength)) return nullptr;
    out->fingerprint_ = hex(digest, digestLength);

    const X509_NAME* subject = X509_get_subject_name(certificate);
    for (int i = -1; (i = X509_NAME_get_index_by_NID(subject, NID_commonName, i)) >= 0;) {
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i));
        unsigned char* utf8 = nullptr;
        int n = ASN1_STRING_to_UTF8(&utf8, value);
        if (n < 0) continue;
        out->commonNames_.emplace_back(reinterpret_cast<const char*>(utf8), std::size_t(n));
        OPENSSL_free(utf8);
    }
    auto start = dateFromASN1(X509_get0_notBefore(certificate));
    auto end = dateFromASN1(X509_get0_notAfter(certificate));
    if (!start || !end) return nullptr;
    out->validity_ = {*start, *end};
    return out;
}

std::shared_ptr<OVKCertificate> OVKCertificate::makeWithData(const vorn::Data& der) {
    if (der.empty() || der.size() > (1u << 20)) return nullptr;
    const unsigned char* p = der.data();
    X509* certificate = d2i_X509(nullptr, &p, long(der.size()));
    if (!certificate) return nullptr;
    // Trailing bytes after the certificate mean the data is not one certificate.
    std::shared_ptr<OVKCertificate> out;
    if (p == der.data() + der.size()) out = makeWithX509(certificate);
    X509_free(certificate);
    return out;
}

OVKCertificate::~OVKCertificate() {
    if (x509_) X509_free(x509_);
}

bool OVKCertificate::isTrustedByAnchors(const std::vector<std::shared_ptr<OVKCertificate>>& anchors,
                                        std::optional<vorn::Date> date) const {
    if (anchors.empty()) return false;
    X509_STORE* store = X509_STORE_new();
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    bool trusted = false;
    if (store && context) {
        for (const auto& anchor : anchors)
            if (anchor) X509_STORE_add_cert(store, anchor->x509());
        if (X509_STORE_CTX_init(context, store, x509_, nullptr) == 1) {
            // Anchors need not be self-signed roots: an instructor's own certificate may be the anchor.
            X509_STORE_CTX_set_flags(context, X509_V_FLAG_PARTIAL_CHAIN);
            // The same clock and conversion as a new certificate's start: a certificate made a moment ago
            // whose start rounded up to the next second still counts as valid now.
            const vorn::Date at = date.value_or(vorn::Date::now());
            X509_STORE_CTX_set_time(context, 0, time_t(at.timeIntervalSince1970()));
            trusted = X509_verify_cert(context) == 1;
        }
    }
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
    return trusted;
}

std::string OVKCertificate::description() const {
    return "<OVKCertificate CN=" + (commonNames_.empty() ? std::string() : commonNames_.front()) +
           ", fingerprint=" + fingerprint_ + ">";
}

std::string OVKCertificate::pemRepresentation() const {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    std::string out;
    if (PEM_write_bio_X509(bio, x509_) == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        if (n > 0) out.assign(data, std::size_t(n));
    }
    BIO_free(bio);
    return out;
}

std::shared_ptr<OVKCertificate> OVKCertificate::makeWithPEM(const std::string& pem) {
    if (pem.empty() || pem.size() > (1u << 20)) return nullptr;
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    if (!bio) return nullptr;
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!certificate) return nullptr;
    auto out = makeWithX509(certificate);
    X509_free(certificate);
    return out;
}
