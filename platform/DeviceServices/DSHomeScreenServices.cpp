#include "DeviceServices/DSHomeScreenServices.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"

namespace vorn {

std::uint64_t DSHomeScreenServices::screenLockStatus() {
    return DSDeviceState::read().boolValue(kDSHomeScreenLockedKey) ? 1 : 0;
}

bool DSHomeScreenServices::isScreenSaverActive() { return DSDeviceState::read().boolValue(kDSScreenSaverActiveKey); }

bool DSHomeScreenServices::setBadgeValue(const std::string& bundleIdentifier, std::int64_t value) {
    auto state = DSDeviceState::read();
    Dictionary badges = state.dictionary(kDSBadgesKey) ? *state.dictionary(kDSBadgesKey) : Dictionary();
    badges.set(bundleIdentifier, value);
    return bool(DSDeviceState::update({{kDSBadgesKey, badges}}));
}

std::optional<std::int64_t> DSHomeScreenServices::badgeValue(const std::string& bundleIdentifier) {
    auto state = DSDeviceState::read();
    const Dictionary* badges = state.dictionary(kDSBadgesKey);
    const Value* value = badges ? badges->find(bundleIdentifier) : nullptr;
    if (!value || !value->asInteger()) return std::nullopt;
    return *value->asInteger();
}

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
