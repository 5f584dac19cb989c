// Delivery records come from message metadata on disk: any text must decode
// to a record or to none, and a decoded record must survive re-encoding.
#include "MessageDeliveryInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto info = MessageDeliveryInfo::fromJSON(text);
    if (!info) return 0;
    auto again = MessageDeliveryInfo::fromJSON(info->encodedAsJSON());
    if (!again) std::abort();
    (void)info->description();
    return 0;
}
