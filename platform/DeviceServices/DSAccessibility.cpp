#include "DeviceServices/DSAccessibility.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSTetherlock.h"
#include "Foundation/RunLoop.h"

#include <limits>

namespace vorn {

bool DSAccessibility::isTetherlockActive() {
    // The first query from the main thread starts the simulated accessibility server.
    if (RunLoop::isMainThread()) DSTetherlock::shared().follow();
    return DSDeviceState::read().boolValue(kDSTetherlockActiveKey);
}

bool DSAccessibility::isNarrixRunning() { return DSDeviceState::read().boolValue(kDSNarrixRunningKey); }

std::vector<std::int32_t> DSAccessibility::tripleClickOptions() {
    std::vector<std::int32_t> options;
    auto state = DSDeviceState::read();
    if (const auto* list = state.array(kDSTripleClickOptionsKey))
        for (const auto& item : *list)
            if (const auto* n = item.asInteger();
                n && *n >= std::numeric_limits<std::int32_t>::min() && *n <= std::numeric_limits<std::int32_t>::max())
                options.push_back(static_cast<std::int32_t>(*n));
    return options;
}

}  // namespace vorn
