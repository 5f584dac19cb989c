// Frames any host may send, for the tests that hold the library's values to
// what they were: the fuzzer's recorded seed frames and the mixed scene at 19
// contacts, each copy with random fields written over its contact records
// (positions, velocities, axes, angles, strength, density, stage), extremes
// included.
//
//   auto seeds = kalmera::testing::randomFrameSeeds();
//   std::mt19937_64 random(18);
//   for (int frame = 0; frame < 80; ++frame) feed(kalmera::testing::randomFrame(seeds, random, frame));
#pragma once

#include "FrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace kalmera::testing {

// In file-name order, so a seeded run sees the same frames everywhere.
inline std::vector<std::vector<uint8_t>> randomFrameSeeds() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KALMERA_CORPUS_DIR)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (const auto scene = kalmera::scenario("mixed", 60, 5, 19))
        for (const auto& spec : *scene) seeds.push_back(kalmera::encodeFrame(spec));
    return seeds;
}

// A random seed as frame number `frame` (sequence and time stamp) with random
// fields; empty when the seed is shorter than a header (nothing to feed).
inline std::vector<uint8_t> randomFrame(const std::vector<std::vector<uint8_t>>& seeds, std::mt19937_64& random, int frame) {
    static constexpr float kExtremes[] = {0.0f, -0.0f, 1e-30f, 1e9f, -1e9f, 3e38f, -3e38f, 1e20f, 7.0f};
    std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
    if (bytes.size() < 32) return {};
    bytes[1] = static_cast<uint8_t>(frame + 1);  // sequence
    const uint32_t time = 16u * static_cast<uint32_t>(frame + 1);
    std::memcpy(bytes.data() + 4, &time, 4);
    const size_t contacts = bytes.size() > 32 ? std::min<size_t>(bytes[22], (bytes.size() - 32) / 48) : 0;
    for (size_t k = 0; k < contacts; ++k) {
        uint8_t* r = bytes.data() + 32 + k * 48;
        if (random() % 3 == 0) r[1] = static_cast<uint8_t>(3 + random() % 3);
        for (int field = 4; field <= 36; field += 4) {
            const uint64_t pick = random() % 8;
            if (pick > 1) continue;
            float v = pick == 0 ? kExtremes[random() % std::size(kExtremes)]
                                : std::uniform_real_distribution<float>(-400000.0f, 400000.0f)(random);
            if (field == 32 || field == 36) v = std::fabs(v) / 1e5f;  // strength, density
            std::memcpy(r + field, &v, 4);
        }
    }
    return bytes;
}

}  // namespace kalmera::testing
