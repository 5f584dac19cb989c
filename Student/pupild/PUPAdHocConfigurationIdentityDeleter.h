// Retires the identities that older versions kept directly in the ad-hoc
// configuration: the keys always go, the keychain items only when no record
// claims them.
//
//   auto edited = PUPAdHocConfigurationIdentityDeleter(configuration, records).deleteIdentities();
//   if (edited != configuration) write(edited);
#pragma once

#include "PUPControlGroupEnrollmentRecord.h"

#include <set>

class PUPAdHocConfigurationIdentityDeleter {
public:
    PUPAdHocConfigurationIdentityDeleter() = default;
    PUPAdHocConfigurationIdentityDeleter(vorn::Dictionary configuration, std::set<vorn::Data> claimedIdentityPersistentIDs)
        : configuration_(std::move(configuration)), claimed_(std::move(claimedIdentityPersistentIDs)) {}
    PUPAdHocConfigurationIdentityDeleter(vorn::Dictionary configuration,
                                         const std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>& records);

    vorn::Dictionary deleteIdentities();
    const std::set<vorn::Data>& claimedIdentityPersistentIDs() const { return claimed_; }

private:
    std::optional<vorn::Value> fetchAndNilOutObjectForKey(const char* key);
    void deletePersistentIDIfNeeded(const std::optional<vorn::Data>& reference);
    bool isPersistentIDClaimed(const vorn::Data& reference) const { return claimed_.contains(reference); }

    vorn::Dictionary configuration_;
    std::set<vorn::Data> claimed_;
};
