// Internal to KIP: the frame of a message the caller already holds as a
// Value, so the connection's envelopes are encoded without being copied.
// Clients use KIPMessageCodec::encode.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/PropertyList.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <span>

namespace vorn {

Expected<Data> encodeKIPFrame(const Value& message, std::size_t maxBytes);
// The same for a dictionary given as sorted fields (PropertyList::encodeFields).
Expected<Data> encodeKIPFrame(std::span<const PropertyList::Field> fields, std::size_t maxBytes);

}  // namespace vorn
