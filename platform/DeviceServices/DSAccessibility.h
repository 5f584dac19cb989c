// The accessibility services' state as the student daemon reads it:
// whether Tetherlock (single-app mode) is active, and the options the user
// put on the triple-click shortcut (State.plist "TetherlockActive",
// "TripleClickOptions"; posted as kDSTetherlockStatusNotificationName).
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

class DSAccessibility {
public:
    static bool isTetherlockActive();
    static std::vector<std::int32_t> tripleClickOptions();
    // The Narrix screen reader (State.plist "NarrixRunning").
    static bool isNarrixRunning();
};

}  // namespace vorn
