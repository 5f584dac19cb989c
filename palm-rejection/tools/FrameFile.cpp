#include "FrameFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kalmera {

namespace {
constexpr char kMagic[4] = {'K', 'M', 'F', 'R'};

void putU32(std::ofstream& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.write(b, 4);
}
}  // namespace

std::string writeFrameFile(const std::string& path, const std::vector<std::vector<uint8_t>>& frames) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot create " + path + ": " + std::strerror(errno);
    out.write(kMagic, 4);
    const char version[4] = {1, 0, 0, 0};
    out.write(version, 4);
    for (const auto& frame : frames) {
        if (frame.size() > kMaxRecordedFrame) return "frame too large to record";
        putU32(out, static_cast<uint32_t>(frame.size()));
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    out.close();
    if (!out) return "cannot write " + path;
    return "";
}

std::string readFrameFile(const std::string& path, std::vector<std::vector<uint8_t>>& frames) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path + ": " + std::strerror(errno);
    char head[8];
    if (!in.read(head, 8) || std::memcmp(head, kMagic, 4) != 0) return path + " is not a frame file (no KMFR header)";
    if (head[4] != 1 || head[5] != 0) return path + ": unsupported frame file version";
    frames.clear();
    for (size_t index = 0;; ++index) {
        unsigned char b[4];
        in.read(reinterpret_cast<char*>(b), 4);
        if (in.gcount() == 0) break;
        if (in.gcount() != 4) return path + ": truncated length of frame " + std::to_string(index);
        const uint32_t size = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
        if (size > kMaxRecordedFrame) return path + ": frame " + std::to_string(index) + " claims " + std::to_string(size) + " bytes";
        std::vector<uint8_t> frame(size);
        if (size && !in.read(reinterpret_cast<char*>(frame.data()), size)) return path + ": truncated frame " + std::to_string(index);
        frames.push_back(std::move(frame));
    }
    return "";
}

}  // namespace kalmera
