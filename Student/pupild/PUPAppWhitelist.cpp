#include "PUPAppWhitelist.h"

#include "PUPAppLockClientRestrictions.h"

#include "Foundation/UUID.h"
#include "Log/Log.h"

#include <vector>

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "General");
    return logger;
}
}  // namespace

PUPAppWhitelist& PUPAppWhitelist::sharedWhitelist() {
    static PUPAppWhitelist whitelist;
    return whitelist;
}

PUPAppWhitelist::PUPAppWhitelist() { updateChangeToken(); }

void PUPAppWhitelist::updateChangeToken() {
    changeToken_ = std::to_string(changeIndex_) + ": " + vorn::UUID::random().uuidString();
    ++changeIndex_;
    log().info("Updated change token to %{public}@", changeToken_);
}

bool PUPAppWhitelist::setBundleIdentifiers(const std::set<std::string>& bundleIdentifiers, std::optional<vorn::Error>& error) {
    if (bundleIdentifiers != bundleIdentifiers_) {
        if (!forceSetBundleIdentifiers(bundleIdentifiers, error)) return false;
    } else {
        log().info("Bailing on applying client restrictions because the bundle identifiers didn't change");
    }
    updateChangeToken();
    return true;
}

bool PUPAppWhitelist::forceSetBundleIdentifiers(const std::set<std::string>& bundleIdentifiers, std::optional<vorn::Error>& error) {
    PUPAppLockClientRestrictions restrictions(std::vector<std::string>(bundleIdentifiers.begin(), bundleIdentifiers.end()));
    if (!restrictions.applyWithError(error)) return false;
    bundleIdentifiers_ = bundleIdentifiers;
    return true;
}

void PUPAppWhitelist::forceReset() {
    std::optional<vorn::Error> error;
    if (forceSetBundleIdentifiers({}, error)) return updateChangeToken();
    log().error("Failed to force reset the app whitelist: %{public}@", error ? error->description() : std::string("(no error)"));
}
