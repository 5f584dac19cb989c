// An X.509 certificate as the keychain holds it: made from DER data, with its
// validity interval, common names, fingerprint and DER form, and a trust check
// against anchor certificates.
//
//   auto certificate = OVKCertificate::makeWithData(der);          // nullptr for data that is no certificate
//   if (certificate->isTemporallyValid()) ...
//   bool trusted = peer->isTrustedByAnchors(anchors);                // chain to one of the anchors, now
//
// Immutable and thread-safe; copies share the underlying certificate.
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct x509_st X509;

// A closed interval of dates.
struct OVKDateInterval {
    vorn::Date startDate;
    vorn::Date endDate;
    double duration() const { return endDate.timeIntervalSinceDate(startDate); }
    bool containsDate(vorn::Date date) const { return startDate <= date && date <= endDate; }
    bool ovk_containsCurrentDate() const { return containsDate(vorn::Date::now()); }
    OVKDateInterval ovk_dateIntervalByAddingTimeInterval(double seconds) const {
        return {startDate.addingTimeInterval(seconds), endDate.addingTimeInterval(seconds)};
    }
    friend bool operator==(const OVKDateInterval&, const OVKDateInterval&) = default;
};

class OVKCertificate {
public:
    static std::shared_ptr<OVKCertificate> makeWithData(const vorn::Data& der);
    // Takes one reference of the given certificate.
    static std::shared_ptr<OVKCertificate> makeWithX509(X509* certificate);
    struct Private {};
    explicit OVKCertificate(Private) {}  // use the make functions
    ~OVKCertificate();
    OVKCertificate(const OVKCertificate&) = delete;
    OVKCertificate& operator=(const OVKCertificate&) = delete;

    const vorn::Data& dataRepresentation() const { return der_; }
    std::string pemRepresentation() const;
    static std::shared_ptr<OVKCertificate> makeWithPEM(const std::string& pem);
    // Upper-case hexadecimal SHA-256 of the DER data.
    const std::string& fingerprint() const { return fingerprint_; }
    // The subject's common names, in order.
    const std::vector<std::string>& commonNames() const { return commonNames_; }
    const OVKDateInterval& validityDateInterval() const { return validity_; }
    bool isTemporallyValid() const { return validity_.ovk_containsCurrentDate(); }
    bool isTemporallyValidAtDate(vorn::Date date) const { return validity_.containsDate(date); }

    // True when the certificate is one of the anchors or is signed along a
    // chain that ends in one, and is valid at the date (now by default).
    bool isTrustedByAnchors(const std::vector<std::shared_ptr<OVKCertificate>>& anchors,
                            std::optional<vorn::Date> date = std::nullopt) const;

    // The OpenSSL certificate, owned by this object.
    X509* x509() const { return x509_; }
    // "<OVKCertificate CN=…, fingerprint=…>"
    std::string description() const;
    friend bool operator==(const OVKCertificate& a, const OVKCertificate& b) { return a.der_ == b.der_; }

private:
    X509* x509_ = nullptr;
    vorn::Data der_;
    std::string fingerprint_;
    std::vector<std::string> commonNames_;
    OVKDateInterval validity_;
};
