// A new identity for the requester: its certificate and its private key (PKCS#8
// DER). The key is the requester's secret: the description shows it as
// "<private>", whatever the log settings.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

#include <string>

class OVKGenerateIdentityResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKGenerateIdentityResultObject,
        (vorn::Data, certificateData, setCertificateData),
        (vorn::Data, privateKeyData, setPrivateKeyData))
    std::string description() const {
        return "<OVKGenerateIdentityResultObject certificateData=" + std::to_string(certificateData_.size()) +
               " bytes, privateKeyData=<private>>";
    }
};
OVK_REGISTER_RESULT(OVKGenerateIdentityResultObject)
