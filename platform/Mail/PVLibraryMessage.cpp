#include "Mail/PVLibraryMessage.h"

#include <cinttypes>
#include <cstdio>

namespace vorn {

std::int64_t PVLibraryMessage::messageIDHash() const {
    // 64-bit FNV-1a: stable across processes and builds.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : messageIDHeader) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<std::int64_t>(h & 0x7FFFFFFFFFFFFFFFull);
}

std::string PVLibraryMessage::description() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "<PVLibraryMessage libraryID=%" PRId64 " size=%" PRIu64 ">", libraryID, size);
    return buffer;
}

}  // namespace vorn
