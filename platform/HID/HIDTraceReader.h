// Recorded digitizer frames, one JSON object per line, as hidhost replays them:
//
//   {"t": 8000000, "buttons": 0, "mask": 4, "x": 0.5, "y": 0.5, "touch": 1,
//    "contacts": [{"index": 0, "type": "finger", "x": 0.5, "y": 0.5, "touch": 1, "mask": 4}]}
//
// "t" (ticks of HIDClock) and "contacts" are required. A frame may give
// "count", which must equal the number of contacts, and "sender". A contact
// needs "index", "x", "y" and "touch"; "type" is "finger" (default), "palm",
// "hand", "stylus" or a number; "identity" defaults to index + 2, "range" to
// touch, "mask" to 0. The frame's "mask" defaults to the OR of its contacts'
// masks, its "touch" to whether any contact touches, its "x"/"y" to 0.
// Blank lines and lines starting with '#' carry no frame.
//
// Stylus contacts ("type": "stylus") may also give "pressure" and "attitude"
// (numbers), the update masks "willUpdate", "didUpdate" and "estimated" and
// the "generation" count (integers); a stylus of the touch controller that
// the pressure combinator works on has "identity": 7.
//
// parseLine() reads every kind of line a session host replays; each may name
// the "service" (a name of the host's service set) it comes from:
//
//   {"t": 1000000000, "contacts": [...], "service": "touch"}            a frame
//   {"t": 1000000000, "service": "stylus",
//    "vendor": {"page": 65280, "usage": 17, "version": 0, "data": "69 02 11 10"}}
//   {"t": 1000000000, "service": "buttons", "keyboard": {"page": 12, "usage": 64, "down": 1}}
//   {"t": 1000000000, "register": "touch2"}     the service appears
//   {"t": 1000000000, "unregister": "touch2"}   it goes, unregistered
//   {"t": 1000000000, "vanish": "stylus"}       it leaves the registry unannounced
//
// Vendor data is hex bytes (spaces between them are optional), at most
// kMaxPayload bytes.
#pragma once

#include "Foundation/Error.h"
#include "HID/HIDEvent.h"

#include <memory>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr const char* kHIDTraceErrorDomain = "com.quorvin.hid.trace";

struct HIDTraceRecord {
    enum class Kind { Event, Register, Unregister, Vanish };
    Kind kind = Kind::Event;
    std::uint64_t timestamp = 0;
    std::string service;              // empty: the host's default for the event
    std::shared_ptr<HIDEvent> event;  // Kind::Event only
};

class HIDTraceReader {
public:
    enum ErrorCode : std::int64_t { Malformed = 1, MissingField = 2, WrongType = 3, WrongCount = 4, TooLarge = 5 };
    static constexpr std::size_t kMaxContacts = 32;
    static constexpr std::size_t kMaxPayload = 1 << 17;

    // Any line of a session trace (above).
    static Expected<HIDTraceRecord> parseLine(std::string_view line);
    // The line that parseLine reads back to an equal record.
    static std::string formatLine(const HIDTraceRecord& record);

    static bool isIgnorable(std::string_view line);
    // A digitizer hand collection with one child per contact.
    static Expected<std::shared_ptr<HIDEvent>> parseFrame(std::string_view line);
    // The line that parseFrame reads back to an equal frame.
    static std::string formatFrame(const HIDEvent& frame);
};

}  // namespace vorn
