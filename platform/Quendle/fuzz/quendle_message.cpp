// Feeds arbitrary bytes to the message decoder and, for requests, to the
// archive decoder with a registered class, as a server does with peer input.
#include "Foundation/KeyedUnarchiver.h"
#include "Quendle/QNDMessage.h"

#include <cstddef>
#include <cstdint>

namespace {
class FuzzRequest : public vorn::Coding {
public:
    VORN_CODABLE(FuzzRequest)
    explicit FuzzRequest(vorn::KeyedUnarchiver& coder) : text_(coder.decodeString("text").value_or("")) {}
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}

private:
    std::string text_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    auto message = QNDMessage::decode(bytes);
    vorn::CodingClasses classes;
    classes.add<FuzzRequest>();
    if (message && message->payload) {
        vorn::KeyedUnarchiver coder(*message->payload, classes);
        (void)coder.decodeRootObject();
    }
    vorn::KeyedUnarchiver coder(bytes, classes);
    (void)coder.decodeRootObject();
    return 0;
}
