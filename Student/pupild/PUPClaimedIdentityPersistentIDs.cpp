#include "PUPClaimedIdentityPersistentIDs.h"

std::set<vorn::Data> PUPClaimedIdentityPersistentIDs::persistentIDsClaimedByEnrollmentRecords(
    const std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>& records) {
    std::set<vorn::Data> claimed;
    for (const auto& record : records) {
        const auto& set = record ? record->rollingCourseIdentitySet() : nullptr;
        if (!set) continue;
        if (set->activeIdentityPersistentID()) claimed.insert(*set->activeIdentityPersistentID());
        if (set->stagedIdentityPersistentID()) claimed.insert(*set->stagedIdentityPersistentID());
    }
    return claimed;
}
