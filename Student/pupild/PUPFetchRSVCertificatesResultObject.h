// What a fetch of teachers' certificates got: the account that answered first
// and its certificates (DER). Empty (no account) when no teacher was asked.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

#include <optional>
#include <string>
#include <vector>

class PUPFetchRSVCertificatesResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(PUPFetchRSVCertificatesResultObject, (std::optional<std::string>, quorvinID, setQuorvinID),
                      (std::vector<vorn::Data>, certificateDatas, setCertificateDatas))
    PUPFetchRSVCertificatesResultObject(std::optional<std::string> quorvinID, std::vector<vorn::Data> certificateDatas)
        : quorvinID_(std::move(quorvinID)), certificateDatas_(std::move(certificateDatas)) {}
};
