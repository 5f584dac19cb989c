// Feeds arbitrary formats and argument lists to the log formatter.
//
// Input: a header byte (bit 7: show private values; bits 0-2: argument
// count), then per argument a kind byte and its payload (8 bytes for numbers,
// a length byte and bytes for strings), then the format text.
#include "Log/LogFormat.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;

    bool take(void* out, std::size_t n) {
        if (n > size) return false;
        std::memcpy(out, data, n);
        data += n;
        size -= n;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    std::uint8_t header = 0;
    if (!in.take(&header, 1)) return 0;
    std::vector<vorn::LogArgument> args;
    for (int i = 0; i < (header & 7); ++i) {
        std::uint8_t kind = 0;
        std::uint64_t bits = 0;
        if (!in.take(&kind, 1)) break;
        switch (kind % 6) {
        case 0:
            if (!in.take(&bits, 8)) return 0;
            args.emplace_back(static_cast<std::int64_t>(bits));
            break;
        case 1:
            if (!in.take(&bits, 8)) return 0;
            args.emplace_back(bits);
            break;
        case 2: {
            double d = 0;
            if (!in.take(&d, 8)) return 0;
            args.emplace_back(d);
            break;
        }
        case 3: {
            std::uint8_t length = 0;
            if (!in.take(&length, 1) || length > in.size) return 0;
            args.emplace_back(std::string(reinterpret_cast<const char*>(in.data), length));
            in.data += length;
            in.size -= length;
            break;
        }
        case 4:
            if (!in.take(&bits, 8)) return 0;
            args.emplace_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bits)));
            break;
        default:
            args.emplace_back();  // an empty slot
            break;
        }
    }
    const std::string format(reinterpret_cast<const char*>(in.data), in.size);
    vorn::formatLogMessage(format.c_str(), args.data(), args.size(), (header & 0x80) != 0);
    return 0;
}
