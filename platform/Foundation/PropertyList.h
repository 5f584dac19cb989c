// Property lists: Values to and from the binary ("bplist00") and XML forms.
//
//   auto bytes = PropertyList::encode(Dictionary{{"Count", 3}});        // binary by default
//   auto value = PropertyList::decode(*bytes);                          // either form, detected
//   if (!value) log.error("bad plist: %@", value.error());              // VornFoundationErrorDomain 3840
//
// Decoding accepts bytes from anywhere: sizes, offsets, references, types,
// nesting depth and the total number of decoded objects are all checked, and
// anything malformed ends in an Error, never a crash.
//
// Notes on the forms:
// - Binary is exact for every Value: integers are signed 64-bit (8-byte
//   integers are two's complement, 16-byte ones keep their low 64 bits), dates are
//   full doubles (distantPast and distantFuture included), strings that are not
//   ASCII are written as UTF-16 and must be valid UTF-8. Null is written with the
//   format's null marker, which other readers may not accept.
// - XML goes through libplist: dates keep whole seconds only, and null cannot be
//   written (an encode error).
// - The binary encoder is deterministic (dictionary keys sorted, equal strings
//   shared), so equal values give equal bytes.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vorn {

enum class PropertyListFormat { Binary, XML };

struct PropertyListLimits {
    std::size_t maxBytes = 64u << 20;  // larger input is refused before parsing
    std::size_t maxDepth = 256;        // nesting of arrays and dictionaries
};

// VornFoundationErrorDomain codes used by property lists.
inline constexpr std::int64_t kPropertyListReadCorruptError = 3840;
inline constexpr std::int64_t kPropertyListWriteInvalidError = 3851;
inline constexpr const char* kDebugDescriptionErrorKey = "VornDebugDescription";

class PropertyList {
public:
    static Expected<Data> encode(const Value& value, PropertyListFormat format = PropertyListFormat::Binary);

    // Detects the form from the first bytes ("bplist" or XML text).
    static Expected<Value> decode(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {});
    static Expected<Value> decodeBinary(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {});
    static Expected<Value> decodeXML(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {});

    static std::optional<PropertyListFormat> detectFormat(std::span<const std::uint8_t> bytes);

    // The error decoding reports: VornFoundationErrorDomain 3840 with the reason as debug description.
    static Error corruptError(std::string reason);
};

}  // namespace vorn
