// The simulated part of the device's state, in one property list under the
// root: <root>/system/Library/DeviceServices/State.plist (keys in
// DSConstants.h). Readers take the file as it is on every call; a writer
// (tools/device-state, tests) changes keys under an exclusive lock, writes the
// file atomically and then posts each changed key's system-wide name, with the
// key's state for the names that carry one (lock state, blanked screen,
// orientations).
//
//   auto locked = DSDeviceState::read().boolValue(kDSHomeScreenLockedKey);
//   DSDeviceState::update({{kDSHomeScreenLockedKey, true}});   // posts "com.quorvin.deckhall.lockstate"
//
// A file that does not parse reads as empty and is logged once (until it
// parses again). Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class DSDeviceState {
public:
    static std::string path();
    static Dictionary read();
    // Merges `changes` into the file (a null value removes the key) and posts.
    static Expected<void> update(const Dictionary& changes, bool post = true);

    // The name posted when `key` changes, none for keys nobody watches.
    static std::optional<std::string> notificationNameForKey(const std::string& key);
    // The 64-bit state carried with that name, none when the name carries none.
    static std::optional<std::uint64_t> notificationStateForKey(const std::string& key, const Value& value);
};

}  // namespace vorn
