#include "PUPAppLockClientRestrictions.h"

#include "PUPProfileConnectionAdditions.h"

#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDError.h"

namespace {
void postProfileListChanged() {
    if (auto error = vorn::SystemNotificationCenter::shared().post(KWProfileListChangedNotification)) {
        static const vorn::Logger log("com.quorvin.orvelle", "General");
        log.error("Failed to post %{public}s: %{public}@", KWProfileListChangedNotification, error->description());
    }
}
}  // namespace

bool PUPAppLockClientRestrictions::applyWithError(std::optional<vorn::Error>& error) const {
    return bundleIdentifiers_.empty() ? clearRestrictionsWithError(error) : applyRestrictionsWithError(error);
}

bool PUPAppLockClientRestrictions::clearRestrictionsWithError(std::optional<vorn::Error>& error) const {
    auto applied = vorn::MCProfileConnection::applyRestrictionDictionary(std::nullopt, std::nullopt, OVKRestrictionClientIdentifier,
                                                                        OVKRestrictionClientAppLockIdentifier);
    if (!applied) {
        error = applied.error();
        return false;
    }
    postProfileListChanged();
    return true;
}

bool PUPAppLockClientRestrictions::applyRestrictionsWithError(std::optional<vorn::Error>& error) const {
    auto changed = vorn::MCProfileConnection::applyRestrictionDictionary(restrictionDictionary(), appsAndOptions(),
                                                                        OVKRestrictionClientIdentifier,
                                                                        OVKRestrictionClientAppLockIdentifier);
    if (!changed) {
        error = changed.error();
        return false;
    }
    if (!*changed) {
        error = QNDErrorWithCodeAndUserInfo(1);
        return false;
    }
    postProfileListChanged();
    return true;
}

std::optional<vorn::Dictionary> PUPAppLockClientRestrictions::restrictionDictionary() const {
    if (bundleIdentifiers_.empty()) return std::nullopt;
    vorn::Array apps;
    for (const auto& identifier : bundleIdentifiers_) apps.push_back(vorn::Value(identifier));
    vorn::Dictionary restrictions{
        {KWIntersectionKey, vorn::Dictionary{{KWFeatureAppLockBundleIDs, vorn::Dictionary{{KWIntersectionValuesKey, apps}}}}}};
    if (bundleIdentifiers_.size() == 1)
        restrictions.set(KWRestrictedBoolKey,
                         vorn::Dictionary{{KWFeatureAppLockMultipleAppsAllowed,
                                           vorn::Dictionary{{KWRestrictedBoolValueKey, false}, {KWRestrictedBoolPreferenceKey, false}}}});
    return restrictions;
}

std::optional<vorn::Array> PUPAppLockClientRestrictions::appsAndOptions() const {
    if (bundleIdentifiers_.empty()) return std::nullopt;
    const vorn::Dictionary options = userEnabledOptions();
    vorn::Array entries;
    for (const auto& identifier : bundleIdentifiers_)
        entries.push_back(vorn::Value(vorn::Dictionary{{kKWAppWhitelistIdentifierKey, identifier},
                                                       {kKWAppWhitelistUserEnabledOptionsKey, options}}));
    return entries;
}

vorn::Dictionary PUPAppLockClientRestrictions::userEnabledOptions() const {
    vorn::Dictionary options;
    for (const auto& key : userEnabledOptionKeys()) options.set(key, true);
    return options;
}

std::vector<std::string> PUPAppLockClientRestrictions::userEnabledOptionKeys() {
    auto keys = PUPProfileConnectionAdditions::pup_whitelistUserEnabledOptionKeysEnabledInSettings();
    return keys.empty() ? PUPProfileConnectionAdditions::pup_allWhitelistUserEnabledOptionKeys() : keys;
}
