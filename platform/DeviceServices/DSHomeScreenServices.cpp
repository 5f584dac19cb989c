#include "DeviceServices/DSHomeScreenServices.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"

namespace vorn {

std::uint64_t DSHomeScreenServices::screenLockStatus() {
    return DSDeviceState::read().boolValue(kDSHomeScreenLockedKey) ? 1 : 0;
}

bool DSHomeScreenServices::isScreenSaverActive() { return DSDeviceState::read().boolValue(kDSScreenSaverActiveKey); }

bool DSHomeScreenServices::undimScreen() { return bool(DSDeviceState::update({{kDSScreenBlankedKey, 0}})); }

std::vector<std::string> DSHomeScreenServices::applicationDisplayIdentifiers(bool, bool) {
    std::vector<std::string> identifiers;
    auto state = DSDeviceState::read();
    if (const auto* apps = state.array(kDSInstalledApplicationsKey))
        for (const auto& app : *apps)
            if (const auto* d = app.asDictionary())
                if (auto identifier = d->string(kDSApplicationIdentifierKey); identifier && !identifier->empty())
                    identifiers.push_back(*identifier);
    return identifiers;
}

}  // namespace vorn
