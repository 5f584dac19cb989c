// The identity references (active and staged) that a list of records holds;
// a keychain item in this set must stay.
#pragma once

#include "PUPControlGroupEnrollmentRecord.h"

#include <set>

class PUPClaimedIdentityPersistentIDs {
public:
    PUPClaimedIdentityPersistentIDs() = default;
    explicit PUPClaimedIdentityPersistentIDs(std::set<vorn::Data> persistentIDs) : persistentIDs_(std::move(persistentIDs)) {}
    explicit PUPClaimedIdentityPersistentIDs(const std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>& records)
        : persistentIDs_(persistentIDsClaimedByEnrollmentRecords(records)) {}
    static std::set<vorn::Data> persistentIDsClaimedByEnrollmentRecords(
        const std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>& records);
    const std::set<vorn::Data>& persistentIDs() const { return persistentIDs_; }

private:
    std::set<vorn::Data> persistentIDs_;
};
