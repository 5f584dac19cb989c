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
#pragma once

#include "Foundation/Error.h"
#include "HID/HIDEvent.h"

#include <memory>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr const char* kHIDTraceErrorDomain = "com.quorvin.hid.trace";

class HIDTraceReader {
public:
    enum ErrorCode : std::int64_t { Malformed = 1, MissingField = 2, WrongType = 3, WrongCount = 4, TooLarge = 5 };
    static constexpr std::size_t kMaxContacts = 32;

    static bool isIgnorable(std::string_view line);
    // A digitizer hand collection with one child per contact.
    static Expected<std::shared_ptr<HIDEvent>> parseFrame(std::string_view line);
    // The line that parseFrame reads back to an equal frame.
    static std::string formatFrame(const HIDEvent& frame);
};

}  // namespace vorn
