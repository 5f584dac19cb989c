// fendlet-traces: generates digitizer traces of a keyboard cover's touch
// surface, one JSON frame per line in the format hidhost replays (see
// platform/HID/HIDTraceReader.h). Positions are planned in surface units
// (tenths of a millimetre, y measured from the edge at event Y = 1) and written
// normalised; frames come every 8 ms from t = 1 s, in nanosecond ticks.
#include "HID/HIDEvent.h"
#include "HID/HIDTraceReader.h"

#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

constexpr std::uint64_t kStart = 1000000000ull;
constexpr std::uint64_t kPeriod = 8000000ull;

struct Contact {
    int index;
    double x, y;  // surface units
    bool touching = true;
    bool palm = false;
};

class Trace {
public:
    Trace(double widthMM, double heightMM) : w_(widthMM * 10), h_(heightMM * 10) {}

    // One frame after the previous one, holding exactly these contacts.
    void frame(const std::vector<Contact>& contacts, int buttons = 0) {
        auto f = HIDEvent::digitizerEvent(t_, HIDTransducerType::Hand);
        std::int64_t frameMask = 0;
        bool any = false;
        double hx = 0, hy = 0;
        std::map<int, Contact> now;
        for (const Contact& c : contacts) {
            auto child = HIDEvent::digitizerEvent(t_, c.palm ? HIDTransducerType::Hand : HIDTransducerType::Finger);
            const double X = c.x / w_, Y = 1 - c.y / h_;
            std::int64_t mask = 0;
            auto before = last_.find(c.index);
            if (before == last_.end() || before->second.touching != c.touching) mask |= 1 | 2;
            if (before != last_.end() && (before->second.x != c.x || before->second.y != c.y)) mask |= 4;
            child->setIntegerValue(c.index, HIDField::DigitizerIndex);
            child->setIntegerValue(c.index + 2, HIDField::DigitizerIdentity);
            child->setDoubleValue(X, HIDField::DigitizerX);
            child->setDoubleValue(Y, HIDField::DigitizerY);
            child->setIntegerValue(c.touching ? 1 : 0, HIDField::DigitizerTouch);
            child->setIntegerValue(mask, HIDField::DigitizerEventMask);
            f->appendEvent(child);
            frameMask |= mask;
            if (c.touching && !any) {
                any = true;
                hx = X;
                hy = Y;
            }
            if (c.touching) now[c.index] = c;
        }
        f->setIntegerValue(buttons, HIDField::DigitizerButtonMask);
        f->setIntegerValue(frameMask, HIDField::DigitizerEventMask);
        f->setIntegerValue(any ? 1 : 0, HIDField::DigitizerTouch);
        f->setDoubleValue(hx, HIDField::DigitizerX);
        f->setDoubleValue(hy, HIDField::DigitizerY);
        lines_.push_back(HIDTraceReader::formatFrame(*f));
        last_ = now;
        t_ += kPeriod;
    }
    void comment(const std::string& text) { lines_.push_back("# " + text); }
    // Frames without contacts: the surface is empty.
    void idle(int frames) {
        for (int i = 0; i < frames; ++i) frame({});
    }
    // The frame in which these contacts lift (reported once with touch 0).
    void lift(std::vector<Contact> contacts) {
        for (Contact& c : contacts) c.touching = false;
        frame(contacts);
    }
    double width() const { return w_; }
    double height() const { return h_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    double w_, h_;
    std::uint64_t t_ = kStart;
    std::map<int, Contact> last_;
    std::vector<std::string> lines_;
};

struct Scenario {
    const char* name;
    const char* summary;
    std::function<void(Trace&)> write;
};

void onePointer(Trace& t) {
    t.comment("one finger lands in the middle and moves right 10 units a frame for 30 frames");
    t.idle(2);
    Contact a{0, 400, 200};
    for (int i = 0; i < 30; ++i) {
        t.frame({a});
        a.x += 10;
    }
    t.lift({a});
    t.idle(2);
}

void twoScroll(Trace& t) {
    t.comment("two fingers land together and move down (y falling) 3 units a frame for 25 frames");
    t.idle(2);
    Contact a{0, 420, 220}, b{1, 580, 220};
    for (int i = 0; i < 25; ++i) {
        t.frame({a, b});
        a.y -= 3;
        b.y -= 3;
    }
    t.lift({a, b});
    t.idle(2);
}

void pinchScale(Trace& t) {
    t.comment("two fingers 200 units apart spread by 10 units a frame for 20 frames");
    t.idle(2);
    Contact a{0, 400, 180}, b{1, 600, 180};
    for (int i = 0; i < 20; ++i) {
        t.frame({a, b});
        a.x -= 5;
        b.x += 5;
    }
    t.lift({a, b});
    t.idle(2);
}

void twistRotate(Trace& t) {
    t.comment("two fingers 200 units apart turn about their midpoint by 0.03 rad a frame for 16 frames");
    t.idle(2);
    const double cx = 500, cy = 175, r = 100;
    double theta = 0;
    Contact a{0, 0, 0}, b{1, 0, 0};
    for (int i = 0; i < 17; ++i) {
        a.x = cx - r * std::cos(theta);
        a.y = cy - r * std::sin(theta);
        b.x = cx + r * std::cos(theta);
        b.y = cy + r * std::sin(theta);
        t.frame({a, b});
        theta += 0.03;
    }
    t.lift({a, b});
    t.idle(2);
}

void tapClick(Trace& t) {
    t.comment("one finger rests 80 ms without moving and lifts: a tap (replay with TapToClickEnabled)");
    t.idle(2);
    Contact a{0, 500, 200};
    for (int i = 0; i < 10; ++i) t.frame({a});
    t.lift({a});
    t.idle(3);
}

void restingThumb(Trace& t) {
    t.comment("a finger lands; a thumb lands low on the surface and rests; the finger moves right 10 units");
    t.comment("a frame for 20 frames, then holds still while the thumb shifts 2 units a frame for 10 frames");
    t.idle(2);
    Contact a{0, 400, 200}, thumb{1, 500, 350};
    for (int i = 0; i < 3; ++i) t.frame({a});
    for (int i = 0; i < 3; ++i) t.frame({a, thumb});
    for (int i = 0; i < 20; ++i) {
        a.x += 10;
        t.frame({a, thumb});
    }
    for (int i = 0; i < 10; ++i) {
        thumb.x += 2;
        t.frame({a, thumb});
    }
    t.lift({a, thumb});
    t.idle(2);
}

void physicalClick(Trace& t) {
    t.comment("one finger presses the surface button and releases it after 10 frames");
    t.idle(2);
    Contact a{0, 500, 200};
    for (int i = 0; i < 3; ++i) t.frame({a});
    for (int i = 0; i < 10; ++i) t.frame({a}, 1);
    for (int i = 0; i < 3; ++i) t.frame({a}, 0);
    t.lift({a});
    t.idle(2);
}

const Scenario kScenarios[] = {
    {"one-finger-pointer", "one finger moves the pointer", onePointer},
    {"two-finger-scroll", "two fingers moving together scroll", twoScroll},
    {"pinch-scale", "two fingers spreading apart scale", pinchScale},
    {"twist-rotate", "two fingers turning about their midpoint rotate", twistRotate},
    {"tap-click", "a short still touch is a tap: a click, press then release", tapClick},
    {"resting-thumb", "a thumb resting low on the surface does not move the pointer", restingThumb},
    {"button-click", "a press of the surface button gives a press and its release", physicalClick},
};

void usage(FILE* out) {
    std::fputs("usage: fendlet-traces [--width-mm N] [--height-mm N] SCENARIO | --all DIR | --list\n"
               "\n"
               "Writes a recorded keyboard-cover trace (one JSON digitizer frame per line, frames\n"
               "every 8 ms from t = 1 s in nanosecond ticks) for hidhost to replay. --all writes\n"
               "every scenario to DIR/<name>.jsonl. The surface defaults to 100 x 50 mm.\n\nscenarios:\n",
               out);
    for (const Scenario& s : kScenarios) std::fprintf(out, "  %-20s %s\n", s.name, s.summary);
}

}  // namespace

int main(int argc, char** argv) {
    double widthMM = 100, heightMM = 50;
    std::string scenario, allDir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--list") {
            for (const Scenario& s : kScenarios) std::printf("%s\n", s.name);
            return 0;
        } else if ((a == "--width-mm" || a == "--height-mm") && i + 1 < argc) {
            double v = std::atof(argv[++i]);
            if (!(v > 10 && v < 1000)) {
                std::fprintf(stderr, "fendlet-traces: %s needs a size between 10 and 1000 mm\n", a.c_str());
                return 2;
            }
            (a == "--width-mm" ? widthMM : heightMM) = v;
        } else if (a == "--all" && i + 1 < argc) {
            allDir = argv[++i];
        } else if (!a.empty() && a[0] != '-' && scenario.empty()) {
            scenario = a;
        } else {
            usage(stderr);
            return 2;
        }
    }
    auto write = [&](const Scenario& s, std::FILE* out) {
        Trace t(widthMM, heightMM);
        t.comment(std::string(s.name) + ": " + s.summary);
        s.write(t);
        for (const auto& line : t.lines()) std::fprintf(out, "%s\n", line.c_str());
    };
    if (!allDir.empty()) {
        for (const Scenario& s : kScenarios) {
            std::string path = allDir + "/" + s.name + ".jsonl";
            std::FILE* out = std::fopen(path.c_str(), "w");
            if (!out) {
                std::fprintf(stderr, "fendlet-traces: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
                return 1;
            }
            write(s, out);
            std::fclose(out);
        }
        return 0;
    }
    for (const Scenario& s : kScenarios) {
        if (scenario == s.name) {
            write(s, stdout);
            return 0;
        }
    }
    std::fprintf(stderr, "fendlet-traces: unknown scenario \"%s\"\n", scenario.c_str());
    usage(stderr);
    return 2;
}
