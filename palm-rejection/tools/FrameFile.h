// Recorded frame files: "KMFR", u16 version 1, u16 0, then for each frame a
// little-endian u32 byte count and the frame's bytes exactly as the host hands
// them to the library. Frames are kept opaque here, so broken frames can be
// recorded and replayed too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalmera {

inline constexpr uint32_t kMaxRecordedFrame = 1u << 20;

// Errors are returned as text ("" on success).
std::string writeFrameFile(const std::string& path, const std::vector<std::vector<uint8_t>>& frames);
std::string readFrameFile(const std::string& path, std::vector<std::vector<uint8_t>>& frames);

}  // namespace kalmera
