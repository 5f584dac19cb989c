// Property-list decoding of arbitrary bytes: both forms, with small limits so
// the limit paths are reached too. Whatever decodes and encodes must decode again
// to the same value.
#include "Foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    auto value = vorn::PropertyList::decode(bytes);
    if (value) {
        auto again = vorn::PropertyList::encode(*value);
        if (again) {
            // Binary must round-trip exactly (compared as bytes: NaN is not equal to itself).
            auto back = vorn::PropertyList::decode(*again);
            if (!back || vorn::PropertyList::encode(*back) != again) __builtin_trap();
        }
    }
    (void)vorn::PropertyList::decode(bytes, {.maxBytes = 4096, .maxDepth = 4});
    return 0;
}
