#include "PUPAdHocConfigurationIdentityDeleter.h"

#include "PUPClaimedIdentityPersistentIDs.h"
#include "PUPRollingIdentitySet.h"
#include "PUPRollingDeviceIdentitySet.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

PUPAdHocConfigurationIdentityDeleter::PUPAdHocConfigurationIdentityDeleter(
    vorn::Dictionary configuration, const std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>& records)
    : configuration_(std::move(configuration)),
      claimed_(PUPClaimedIdentityPersistentIDs::persistentIDsClaimedByEnrollmentRecords(records)) {}

std::optional<vorn::Value> PUPAdHocConfigurationIdentityDeleter::fetchAndNilOutObjectForKey(const char* key) {
    std::optional<vorn::Value> value;
    if (const auto* stored = configuration_.find(key)) value = *stored;
    configuration_.erase(key);
    return value;
}

void PUPAdHocConfigurationIdentityDeleter::deletePersistentIDIfNeeded(const std::optional<vorn::Data>& reference) {
    if (!reference || isPersistentIDClaimed(*reference)) return;
    PUPRollingIdentitySet::removeKeychainItem(*reference);
}

vorn::Dictionary PUPAdHocConfigurationIdentityDeleter::deleteIdentities() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    if (auto standalone = fetchAndNilOutObjectForKey(kOVKAdHocConfigurationStudentIdentityPersistentIDKey)) {
        log.info("Deleting old standalone identity persistent ID from ad-hoc configuration");
        if (const auto* data = standalone->asData()) deletePersistentIDIfNeeded(*data);
    }
    if (auto staged = fetchAndNilOutObjectForKey(kOVKAdHocConfigurationStagedStudentIdentityPersistentIDKey)) {
        log.info("Deleting old standalone staged identity persistent ID from ad-hoc configuration");
        if (const auto* data = staged->asData()) deletePersistentIDIfNeeded(*data);
    }
    if (auto rolling = fetchAndNilOutObjectForKey(kOVKAdHocConfigurationRollingDeviceIdentitySetKey)) {
        if (const auto* dictionary = rolling->asDictionary()) {
            log.info("Deleting device rolling identity set from ad-hoc configuration");
            auto set = PUPRollingDeviceIdentitySet::initWithDictionary(*dictionary);
            deletePersistentIDIfNeeded(set->activeIdentityPersistentID());
            deletePersistentIDIfNeeded(set->stagedIdentityPersistentID());
        }
    }
    return configuration_;
}
