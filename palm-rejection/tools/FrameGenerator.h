// Synthetic precise path frames for the palm-rejection library: contact tracks
// of fingers, resting thumbs, palms and passive styli with a host-like stage
// sequence, encoded in the library's frame format.
//
//   kalmera::FrameGenerator gen(7);
//   gen.add({kalmera::ContactKind::Palm, 3, 0, 40, 90000, 230000});
//   gen.add({kalmera::ContactKind::Finger, 5, 5, 40, 100000, 60000});
//   for (const auto& frame : gen.frames(45)) host.process(kalmera::encodeFrame(frame));
//
// Host stages used: 1 in range, 3 made touch, 4 touching, 5 breaking touch.
// Deterministic for a seed (its own uniform draw, not <random> distributions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalmera {

enum class ContactKind { Finger, RestingThumb, Palm, PassiveStylus };
const char* toString(ContactKind kind);
std::optional<ContactKind> contactKindFromString(const std::string& text);

struct Contact {
    uint8_t pathId = 1;
    uint8_t stage = 4;
    uint8_t identity = 0;
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float major = 0, minor = 0;
    float orientation = 0;
    float strength = 0;
    float density = 0;
};

struct Stylus {
    float x = 0, y = 0;
    float azimuth = 0, tilt = 0;
    uint32_t timeMs = 0;
    uint8_t present = 1;
    uint16_t version = 1;
};

struct FrameSpec {
    uint8_t sequence = 1;
    uint32_t timeMs = 0;
    uint32_t flags = 0;
    std::vector<Contact> contacts;
    std::optional<Stylus> stylus;
};

// Header fields and the sizes of the payloads; see encodeFrame.
std::vector<uint8_t> encodeFrame(const FrameSpec& frame);

struct ContactTrack {
    ContactKind kind = ContactKind::Finger;
    uint8_t pathId = 1;
    int firstFrame = 0;
    int lastFrame = 0;  // inclusive
    float x = 0, y = 0;  // micrometres at the first frame
    float vx = 0, vy = 0;  // micrometres per frame
    uint8_t hostIdentity = 0;  // written into each record (12 to 14 keep the host's)
    float scale = 1.0f;  // size factor of the kind's base shape
    float pressure = 1.0f;  // strength and density factor
};

class FrameGenerator {
public:
    explicit FrameGenerator(uint32_t seed);
    void add(const ContactTrack& track);
    void setStylus(const Stylus& stylus) { stylus_ = stylus; }
    // Frames 0 .. count-1, intervalMs apart, sequence numbers from 1 (wrapping past 255 to 1).
    std::vector<FrameSpec> frames(int count, uint32_t intervalMs = 16);

    // A draw in [0, 1), reproducible for the seed.
    double uniform();

private:
    Contact shapeFor(const ContactTrack& track, int age, int lifetime);
    uint64_t state_;
    std::vector<ContactTrack> tracks_;
    std::optional<Stylus> stylus_;
};

// The named scenes of the touch host and the benchmark: "fingers", "thumb",
// "palm", "stylus" (a palm resting while a passive stylus tip writes above it
// from frame 4), "palm-and-finger", "mixed". `contacts` bounds the number of
// simultaneous contacts (1 to 19) for "mixed".
std::optional<std::vector<FrameSpec>> scenario(const std::string& name, int frames, uint32_t seed, int contacts = 5);
std::vector<std::string> scenarioNames();

}  // namespace kalmera
