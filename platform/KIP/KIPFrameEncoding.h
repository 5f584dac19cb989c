// Internal to KIP: the frame of a message the caller already holds as a
// Value, so the connection's envelopes are encoded without being copied.
// Clients use KIPMessageCodec::encode.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListWriter.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace vorn {

Expected<Data> encodeKIPFrame(const Value& message, std::size_t maxBytes);
// The same for a dictionary given as sorted fields (PropertyList::encodeFields).
Expected<Data> encodeKIPFrame(std::span<const PropertyList::Field> fields, std::size_t maxBytes);

// A list written with room for the length in front (BinaryPropertyListWriter's
// prefix of 4 bytes): the size checked and the length put there, nothing moved.
Expected<Data> finishKIPFrame(Expected<Data> framed, std::size_t maxBytes);
template <class Body> Expected<Data> encodeKIPFrameWith(Body&& body, std::size_t maxBytes, std::size_t expectedBytes = 0) {
    return finishKIPFrame(BinaryPropertyListWriter::write(body, {.prefixBytes = 4, .expectedBytes = expectedBytes}), maxBytes);
}

// The frame of a one-way message whose arguments are one data field,
// {"args": {key: data}, "k": "msg", "op": name}, written straight from the span.
Expected<Data> encodeKIPDataMessage(std::string_view name, std::string_view key, std::span<const std::uint8_t> data,
                                    std::size_t maxBytes);

}  // namespace vorn
