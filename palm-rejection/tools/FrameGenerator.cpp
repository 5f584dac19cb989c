#include "FrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalmera {

namespace {

void putU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void putF32(std::vector<uint8_t>& b, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, at, bits);
}

// Base shape of each kind: semi-axes (micrometres), strength and density as
// the host reports them (the library scales both by 256), relative spread.
struct Shape {
    float major, minor, strength, density, spread;
};
Shape baseShape(ContactKind kind) {
    switch (kind) {
    case ContactKind::Finger: return {5000, 4300, 0.42f, 0.75f, 0.08f};
    case ContactKind::RestingThumb: return {17000, 11000, 0.52f, 0.9f, 0.06f};
    case ContactKind::Palm: return {32000, 22000, 5.5f, 2.4f, 0.15f};
    case ContactKind::PassiveStylus: return {2000, 1800, 0.34f, 0.45f, 0.05f};
    }
    return {5000, 4300, 0.42f, 0.75f, 0.08f};
}

}  // namespace

const char* toString(ContactKind kind) {
    switch (kind) {
    case ContactKind::Finger: return "finger";
    case ContactKind::RestingThumb: return "thumb";
    case ContactKind::Palm: return "palm";
    case ContactKind::PassiveStylus: return "stylus";
    }
    return "finger";
}

std::optional<ContactKind> contactKindFromString(const std::string& text) {
    for (ContactKind k : {ContactKind::Finger, ContactKind::RestingThumb, ContactKind::Palm, ContactKind::PassiveStylus})
        if (text == toString(k)) return k;
    return std::nullopt;
}

std::vector<uint8_t> encodeFrame(const FrameSpec& frame) {
    const size_t pathLength = frame.contacts.size() * 48;
    const size_t stylusLength = frame.stylus ? 36 : 0;
    std::vector<uint8_t> b(32 + pathLength + stylusLength, 0);
    b[0] = 0x76;
    b[1] = frame.sequence;
    b[2] = 32;
    putU32(b, 4, frame.timeMs);
    putU32(b, 8, frame.flags);
    putU16(b, 14, 0);
    putU16(b, 16, static_cast<uint16_t>(pathLength));
    putU16(b, 18, 0);
    putU16(b, 20, static_cast<uint16_t>(stylusLength));
    b[22] = static_cast<uint8_t>(frame.contacts.size());
    for (size_t i = 0; i < frame.contacts.size(); ++i) {
        const Contact& c = frame.contacts[i];
        const size_t at = 32 + i * 48;
        b[at] = c.pathId;
        b[at + 1] = c.stage;
        b[at + 2] = c.identity;
        const float values[10] = {c.x, c.y, c.vx, c.vy, c.major, c.minor, c.orientation, c.strength, c.density, 0.0f};
        for (int k = 0; k < 9; ++k) putF32(b, at + 4 + 4 * k, values[k]);
    }
    if (frame.stylus) {
        const size_t at = 32 + pathLength;
        putU32(b, at, 0xBAADA555u);
        putU16(b, at + 4, frame.stylus->version);
        putU16(b, at + 6, 36);
        putF32(b, at + 8, frame.stylus->x);
        putF32(b, at + 12, frame.stylus->y);
        putF32(b, at + 16, frame.stylus->azimuth);
        putF32(b, at + 20, frame.stylus->tilt);
        putU32(b, at + 24, frame.stylus->timeMs);
        b[at + 28] = frame.stylus->present;
    }
    return b;
}

FrameGenerator::FrameGenerator(uint32_t seed) : state_(0x9E3779B97F4A7C15ull ^ seed) {}

double FrameGenerator::uniform() {
    // splitmix64: the same sequence on every platform.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

void FrameGenerator::add(const ContactTrack& track) { tracks_.push_back(track); }

Contact FrameGenerator::shapeFor(const ContactTrack& t, int age, int lifetime) {
    const Shape s = baseShape(t.kind);
    const auto jitter = [&](float spread) { return static_cast<float>(1.0 + spread * (uniform() * 2.0 - 1.0)); };
    // Contacts grow over their first frames as the skin settles.
    const float growth = std::min(1.0f, 0.55f + 0.15f * static_cast<float>(age));
    Contact c;
    c.pathId = t.pathId;
    c.identity = t.hostIdentity;
    c.stage = age == 0 ? 1 : (age == 1 ? 3 : (age == lifetime - 1 ? 5 : 4));
    c.x = t.x + t.vx * static_cast<float>(age);
    c.y = t.y + t.vy * static_cast<float>(age);
    c.vx = t.vx * 60.0f;
    c.vy = t.vy * 60.0f;
    c.major = s.major * t.scale * growth * jitter(s.spread * 0.3f);
    c.minor = std::min(c.major, s.minor * t.scale * growth * jitter(s.spread * 0.3f));
    c.orientation = static_cast<float>(0.3 + 0.2 * (uniform() - 0.5));
    c.strength = s.strength * t.pressure * growth * jitter(s.spread);
    c.density = s.density * t.pressure * growth * jitter(s.spread);
    return c;
}

std::vector<FrameSpec> FrameGenerator::frames(int count, uint32_t intervalMs) {
    std::vector<FrameSpec> out;
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    uint8_t sequence = 1;
    for (int n = 0; n < count; ++n) {
        FrameSpec f;
        f.sequence = sequence;
        sequence = sequence == 255 ? 1 : static_cast<uint8_t>(sequence + 1);
        f.timeMs = 1000 + static_cast<uint32_t>(n) * intervalMs;
        for (const ContactTrack& t : tracks_)
            if (n >= t.firstFrame && n <= t.lastFrame) f.contacts.push_back(shapeFor(t, n - t.firstFrame, t.lastFrame - t.firstFrame + 1));
        if (stylus_) {
            f.stylus = *stylus_;
            f.stylus->timeMs = stylus_->timeMs ? f.timeMs : 0;
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<std::string> scenarioNames() { return {"fingers", "thumb", "palm", "stylus", "palm-and-finger", "mixed"}; }

std::optional<std::vector<FrameSpec>> scenario(const std::string& name, int frames, uint32_t seed, int contacts) {
    FrameGenerator g(seed);
    const int last = frames - 1;
    if (name == "fingers") {
        g.add({ContactKind::Finger, 1, 0, last, 60000, 120000, 150, 0});
        g.add({ContactKind::Finger, 2, 2, last, 82000, 126000, 150, 0});
    } else if (name == "thumb") {
        g.add({ContactKind::RestingThumb, 1, 0, last, 40000, 200000, 0, 0});
    } else if (name == "palm") {
        g.add({ContactKind::Palm, 1, 0, last, 120000, 215000, 0, 0});
    } else if (name == "stylus") {
        // A lone tip is never judged: the stylus test needs the hand that holds it.
        g.add({ContactKind::Palm, 1, 0, last, 130000, 215000, 0, 0});
        g.add({ContactKind::PassiveStylus, 2, 4, last, 90000, 150000, 200, 120});
    } else if (name == "palm-and-finger") {
        g.add({ContactKind::Palm, 1, 0, last, 130000, 215000, 0, 0});
        g.add({ContactKind::Finger, 2, 4, last, 60000, 70000, 0, 0});
    } else if (name == "mixed") {
        const int n = std::clamp(contacts, 1, 19);
        g.add({ContactKind::Palm, 1, 0, last, 130000, 215000, 0, 0});
        for (int i = 1; i < n; ++i) {
            const float x = 15000.0f + 9500.0f * static_cast<float>(i % 18);
            const float y = 40000.0f + 12000.0f * static_cast<float>(i / 18) + (i % 2 ? 0.0f : 9000.0f);
            g.add({i % 6 == 0 ? ContactKind::RestingThumb : ContactKind::Finger, static_cast<uint8_t>(i + 1), 0, last, x, y, 40, 25});
        }
    } else {
        return std::nullopt;
    }
    return g.frames(frames);
}

}  // namespace kalmera
