// Feeds one input to the login service's decoders of outside data: a class
// configuration archive (a hand-over, the roster file) and a configuration or
// user dictionary inside a property list. None may crash, whatever the bytes.
#include "Foundation/PropertyList.h"
#include "Lobby/LYClassConfiguration.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    if (auto configuration = LYClassConfiguration::unarchive(bytes)) (void)(*configuration)->classesByClassGroupNameDictionary();
    vorn::PropertyListLimits limits;
    limits.maxBytes = 1 << 16;
    limits.maxDepth = 16;
    if (auto value = vorn::PropertyList::decode(bytes, limits); value && value->asDictionary()) {
        LYClassConfiguration configuration(*value->asDictionary());
        for (const auto& c : configuration.classes()) (void)configuration.studentForStudentIdentifier("s1", *c);
        (void)LYUser::userFromDictionary(*value->asDictionary());
    }
    return 0;
}
