// Feeds arbitrary bytes to the message decoder in arbitrary chunks: it must
// hand out dictionaries or fail cleanly, never crash.
#include "KIP/KIPMessageCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorn::KIPMessageCodec codec(1u << 16);
    std::size_t offset = 0;
    std::size_t chunk = size > 0 ? (data[0] % 13) + 1 : 1;
    while (offset < size) {
        std::size_t n = size - offset < chunk ? size - offset : chunk;
        codec.append(std::span<const std::uint8_t>(data + offset, n));
        offset += n;
        for (int i = 0; i < 64; ++i) {
            auto next = codec.next();
            if (!next || !next->has_value()) break;
        }
        if (codec.hasFailed()) break;
    }
    return 0;
}
