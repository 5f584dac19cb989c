// The answer to a certificate-exchange request: the certificates (DER bytes)
// the answering side hands out, or "invalid" when it refuses the request.
//
//   return OVKCertificatesRequestResult::resultWithCertificateDataCollection({certificate->dataRepresentation()});
//   return OVKCertificatesRequestResult::invalidResult();
#pragma once

#include "Foundation/Value.h"

#include <vector>

class OVKCertificatesRequestResult {
public:
    static OVKCertificatesRequestResult resultWithCertificateDataCollection(std::vector<vorn::Data> certificateDatas) {
        OVKCertificatesRequestResult result;
        result.valid_ = true;
        result.certificateDatas_ = std::move(certificateDatas);
        return result;
    }
    static OVKCertificatesRequestResult invalidResult() { return {}; }

    bool isValid() const { return valid_; }
    const std::vector<vorn::Data>& certificateDatas() const { return certificateDatas_; }
    friend bool operator==(const OVKCertificatesRequestResult&, const OVKCertificatesRequestResult&) = default;

private:
    bool valid_ = false;
    std::vector<vorn::Data> certificateDatas_;
};
