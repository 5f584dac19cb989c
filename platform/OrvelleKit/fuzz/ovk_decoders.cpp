// Feeds one input to every decoder of outside data in OrvelleKit: beacons,
// identifier and endpoint strings, certificate data, and user dictionaries and
// certificate-exchange messages inside property lists. None may crash, whatever
// the bytes.
#include "OrvelleKit/OVKBeacon.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKCertificateExchangeMessage.h"
#include "OrvelleKit/OVKUser.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include "Foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    (void)OVKBeacon::decode(bytes);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto session = RKMControlSessionIdentifier::initWithString(text)) (void)session->stringValue();
    (void)OVKRemoteEndpoint::initWithString(text);
    if (auto certificate = OVKCertificate::makeWithData(vorn::Data(data, data + size))) (void)certificate->commonNames();
    vorn::PropertyListLimits limits;
    limits.maxBytes = 1 << 16;
    limits.maxDepth = 16;
    if (auto value = vorn::PropertyList::decode(bytes, limits); value && value->asDictionary()) {
        if (auto user = OVKUser::initWithDictionary(*value->asDictionary())) (void)user->dictionaryValue();
        if (auto request = OVKCertificateExchangeRequestMessage::fromDictionary(*value->asDictionary())) (void)request->dictionaryValue();
        if (auto answer = OVKCertificateExchangeAnswerMessage::fromDictionary(*value->asDictionary())) (void)answer->dictionaryValue();
    }
    return 0;
}
