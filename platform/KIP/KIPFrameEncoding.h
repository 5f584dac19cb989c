// Internal to KIP: the frame of a message the caller already holds as a
// Value, so the connection's envelopes are encoded without being copied.
// Clients use KIPMessageCodec::encode.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstddef>

namespace vorn {

Expected<Data> encodeKIPFrame(const Value& message, std::size_t maxBytes);

}  // namespace vorn
