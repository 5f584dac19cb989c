// digitra-traces: writes session traces of a touch controller and a stylus
// link, one JSON line each in the format hidhost --session-filter replays
// (see platform/HID/HIDTraceReader.h). Times are nanosecond ticks of the
// host clock; the replay's sync driver pulses every second from 1.5 s (it is
// switched on when the pair forms at 0.5 s), and the scripted stylus's link
// clock counts 312.5 µs ticks of host time, so a report 0x86 taken at host
// time T carries T / 312.5 µs as its 24-bit clock.
#include "HID/HIDEvent.h"
#include "HID/HIDTraceReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace vorn;

namespace {

constexpr std::uint64_t kMs = 1000000;  // ticks

class Trace {
public:
    static std::shared_ptr<HIDEvent> contact(std::uint64_t t, HIDTransducerType type, int index, int identity, double x,
                                             double y, bool touching) {
        auto c = HIDEvent::digitizerEvent(t, type);
        c->setIntegerValue(index, HIDField::DigitizerIndex);
        c->setIntegerValue(identity, HIDField::DigitizerIdentity);
        c->setDoubleValue(x, HIDField::DigitizerX);
        c->setDoubleValue(y, HIDField::DigitizerY);
        c->setIntegerValue(touching ? 1 : 0, HIDField::DigitizerTouch);
        c->setIntegerValue(touching ? 1 : 0, HIDField::DigitizerRange);
        return c;
    }

    void comment(const std::string& text) { lines_.push_back("# " + text); }
    void raw(const std::string& line) { lines_.push_back(line); }

    void vendor(std::uint64_t t, const std::string& service, std::uint32_t page, std::uint32_t usage,
                const std::vector<std::uint8_t>& data, std::uint32_t version = 0) {
        HIDTraceRecord r;
        r.timestamp = t;
        r.service = service;
        r.event = HIDEvent::vendorDefinedEvent(t, page, usage, version, data.data(), data.size());
        lines_.push_back(HIDTraceReader::formatLine(r));
    }
    // One frame of the touch controller with a stylus contact (and fingers).
    void stylus(std::uint64_t t, bool touching, double x, int fingers = 0) {
        auto frame = HIDEvent::digitizerEvent(t, HIDTransducerType::Hand);
        auto pen = contact(t, HIDTransducerType::Stylus, 1, 7, x, 0.5, touching);
        pen->setDoubleValue(0.6, HIDField::DigitizerAttitude);
        frame->appendEvent(pen);
        for (int i = 0; i < fingers; ++i)
            frame->appendEvent(contact(t, HIDTransducerType::Finger, 2 + i, 2, 0.2 + 0.05 * i, 0.8, true));
        frame->setIntegerValue(touching ? 1 : 0, HIDField::DigitizerTouch);
        frame->setIntegerValue(touching ? 1 : 0, HIDField::DigitizerRange);
        lines_.push_back(HIDTraceReader::formatFrame(*frame));
    }
    // A frame of another stylus (identity 3, a "scribbet") beside a finger:
    // the usage analytics count it; the pressure combinator and the tip
    // state machine leave it alone.
    void scribbet(std::uint64_t t) {
        auto frame = HIDEvent::digitizerEvent(t, HIDTransducerType::Hand);
        frame->appendEvent(contact(t, HIDTransducerType::Stylus, 5, 3, 0.7, 0.3, true));
        frame->appendEvent(contact(t, HIDTransducerType::Finger, 6, 8, 0.1, 0.9, true));
        frame->setIntegerValue(1, HIDField::DigitizerTouch);
        frame->setIntegerValue(1, HIDField::DigitizerRange);
        lines_.push_back(HIDTraceReader::formatFrame(*frame));
    }
    void service(std::uint64_t t, const char* kind, const std::string& name) {
        lines_.push_back("{\"t\":" + std::to_string(t) + ",\"" + kind + "\":\"" + name + "\"}");
    }
    bool write(const std::string& path) const {
        std::ofstream out(path);
        for (const auto& l : lines_) out << l << "\n";
        out.flush();
        return static_cast<bool>(out);
    }

private:
    std::vector<std::string> lines_;
};

// The stylus descriptor (report 0x69): silicon 17, stylus 16 (message version 2),
// Vpp 1..5 V, 100..200 kHz, slew 3..700, pressure -2..4095 at 2 counts per mg.
const std::vector<std::uint8_t> kDescriptor = {0x69, 2,   17, 16,   1,    5, 1, 100, 0,    200, 0,
                                               10,   0,   3,  0xBC, 0x02, 5, 0xFE, 0xFF, 0x0F, 2};

void startUp(Trace& t, std::uint64_t at) {
    t.comment("the stylus sends its descriptor; the touch controller reports it is ready");
    t.vendor(at, "stylus", 0xFF00, 0x11, kDescriptor);
    t.vendor(at + 10 * kMs, "touch", 0xFF60, 2, {});
}

void pairing(Trace& t) {
    t.comment("pairing: the touch controller and the stylus link are configured through the session filter");
    t.comment("expect, in order: the converted descriptor to the touch service (03 00 + 44 bytes), Host State 2,");
    t.comment("Scan Plan and Stim Setting relayed to the stylus, then one Host Ready (01)");
    startUp(t, 1000 * kMs);
    t.comment("scan plan (message 1), version 2: one endpoint, two profile durations");
    t.vendor(1100 * kMs, "touch", 0xFF60, 3,
             {1, 0, 1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 5, 0, 0, 0, 6, 0, 0, 0});
    t.comment("stim setting (message 2), version 2: one endpoint, pen-to-wake off, one setting");
    t.vendor(1200 * kMs, "touch", 0xFF60, 3,
             {2, 0, 1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xE8, 3, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xA0, 0x86,
              1, 0, 9, 0, 0, 0, 9, 0, 0, 0});
    t.comment("the touch controller announces it will power on: a system-wide notification");
    t.vendor(1300 * kMs, "touch", 0xFF60, 4, {});
}

void tipTouchLift(Trace& t) {
    t.comment("tip state: touching sends Tip State 2 (02 07 04 00 02 00 00 00); a lift sends");
    t.comment("Tip State 1 (... 01 00 00 00) 200 ms later unless the tip touches again first");
    startUp(t, 1000 * kMs);
    t.comment("the display turns on (usage 8, version 1, 01): a usage period starts");
    t.vendor(1050 * kMs, "touch", 0xFF60, 8, {1}, 1);
    std::uint64_t at = 1100 * kMs;
    for (int i = 0; i < 5; ++i) t.stylus(at += 8 * kMs, true, 0.3 + 0.01 * i);
    t.comment("lift at 1148 ms and touch again 48 ms later: no message");
    t.stylus(at += 8 * kMs, false, 0.35);
    t.stylus(at += 48 * kMs, true, 0.36);
    t.stylus(at += 8 * kMs, true, 0.37);
    t.comment("lift at 1220 ms and hover: Tip State 1 at 1420 ms");
    t.stylus(at += 8 * kMs, false, 0.38);
    t.stylus(at += 300 * kMs, false, 0.38);
    t.comment("a scribbet (identity 3) beside a finger, twice 2 s apart: the first only marks a stylus as seen,");
    t.comment("the 2 s gap goes into Bucket1");
    t.scribbet(at += 10 * kMs);
    t.scribbet(at += 2000 * kMs);
    t.comment("the display turns off (FE): the usage event of the period goes out");
    t.vendor(at += 10 * kMs, "touch", 0xFF60, 8, {0xFE}, 1);
    t.comment("touch, lift and the session closes while hovering: nothing follows the close");
    t.stylus(at += 100 * kMs, true, 0.4);
    t.stylus(at += 8 * kMs, false, 0.4);
}

void pressureCorrection(Trace& t) {
    t.comment("pressure: a stylus contact newer than the newest pressure sample is sent on with a prediction");
    t.comment("(willUpdate 0x400); when the sample for it arrives, the corrected copy goes out through the");
    t.comment("touch service (output) and comes back into the session as an update (didUpdate 0x400)");
    startUp(t, 1000 * kMs);
    t.comment("after the sync pulse at 1.5 s (answered with the stylus clock), samples on the link clock count");
    auto report86 = [](std::uint64_t hostUs, std::int16_t raw, std::uint8_t packet) {
        const std::uint64_t ticks = (hostUs * 1000 / 312500) & 0xFFFFFF;
        return std::vector<std::uint8_t>{0x86, packet, 0, 0, static_cast<std::uint8_t>(raw),
                                         static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(ticks),
                                         static_cast<std::uint8_t>(ticks >> 8), static_cast<std::uint8_t>(ticks >> 16),
                                         0, 0, 0, 0, 0};
    };
    // Sample at 1600 ms (pressure 200 counts = 100 g), the contact at 1602.5 ms is newer: predicted.
    t.vendor(1601 * kMs, "stylus", 0xFF00, 0x11, report86(1600000, 200, 1));
    t.stylus(1602500000, true, 0.5);
    t.stylus(1605000000, true, 0.51);
    t.comment("the samples for both contacts arrive: two corrected copies");
    t.vendor(1606 * kMs, "stylus", 0xFF00, 0x11, report86(1605000, 400, 2));
    t.comment("a synced report 0x88 (host time in the report) for a contact of 1610 ms");
    t.stylus(1610 * kMs, true, 0.52);
    std::vector<std::uint8_t> r88(17, 0);
    r88[0] = 0x88;
    const std::uint64_t us = 1610000;
    for (int i = 0; i < 8; ++i) r88[5 + i] = static_cast<std::uint8_t>(us >> (8 * i));
    const std::uint32_t milli = 150000;  // 150.0
    for (int i = 0; i < 4; ++i) r88[13 + i] = static_cast<std::uint8_t>(milli >> (8 * i));
    t.vendor(1611 * kMs, "stylus", 0xFF00, 0x11, r88);
    t.stylus(1620 * kMs, false, 0.52);
}

void badLines(Trace& t) {
    t.comment("bad lines print \"bad <file>:<line>\" and the replay goes on");
    startUp(t, 1000 * kMs);
    t.raw("{\"t\": 1100000000, \"contacts\": [");
    t.raw("{\"t\": 1110000000, \"service\": \"nowhere\", \"contacts\": []}");
    t.raw("{\"t\": 1120000000, \"service\": \"stylus\", \"vendor\": {\"page\": 65280, \"usage\": 17, \"data\": \"8g\"}}");
    t.raw("{\"contacts\": []}");
    t.raw("[1, 2, 3]");
    t.comment("an external message of one byte is consumed with an error and nothing is sent");
    t.vendor(1130 * kMs, "touch", 0xFF60, 3, {1});
    t.comment("a good frame after all of them still reaches the session");
    t.stylus(1140 * kMs, true, 0.5);
    t.stylus(1148 * kMs, false, 0.5);
}

struct Scenario {
    const char* name;
    const char* help;
    void (*build)(Trace&);
};

const Scenario kScenarios[] = {
    {"pairing", "descriptor, device ready, scan plan and stim setting relayed; will-power-on notice", &pairing},
    {"tip-touch-lift", "Tip State 2 on touch, 1 after the 200 ms lift-off timeout, a quick retouch, a close while hovering",
     &tipTouchLift},
    {"pressure-correction", "predicted stylus pressure corrected by later 0x86 and 0x88 reports", &pressureCorrection},
    {"bad-lines", "unreadable lines between good ones", &badLines},
};

const char* kUsage =
    "usage: digitra-traces --list | --all DIR | NAME [FILE]\n"
    "\n"
    "Writes the session traces that hidhost --session-filter replays through\n"
    "DigitraSessionFilter.so: one scenario to FILE (default: standard output), or\n"
    "every scenario as DIR/NAME.jsonl.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const auto& s : kScenarios) std::printf("%-20s %s\n", s.name, s.help);
        return 0;
    }
    if (std::strcmp(argv[1], "--all") == 0) {
        if (argc < 3) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        for (const auto& s : kScenarios) {
            Trace t;
            s.build(t);
            const std::string path = std::string(argv[2]) + "/" + s.name + ".jsonl";
            if (!t.write(path)) {
                std::fprintf(stderr, "digitra-traces: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
                return 1;
            }
            std::printf("wrote %s\n", path.c_str());
        }
        return 0;
    }
    for (const auto& s : kScenarios) {
        if (std::strcmp(argv[1], s.name) != 0) continue;
        Trace t;
        s.build(t);
        if (argc >= 3) return t.write(argv[2]) ? 0 : 1;
        t.write("/dev/stdout");
        return 0;
    }
    std::fprintf(stderr, "digitra-traces: no scenario %s (see --list)\n", argv[1]);
    return 2;
}
