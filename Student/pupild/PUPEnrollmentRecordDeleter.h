// Deletes ad-hoc records with their keychain items: an anchor or identity is
// removed only when no remaining record claims it.
//
//   PUPEnrollmentRecordDeleter deleter(storedRecords, {course});
//   auto result = deleter.deleteEnrollmentRecords();   // remaining table, error 29 for unknown identifiers
//
// One deleter per run; main thread only.
#pragma once

#include "OrvelleKit/OVKError.h"

#include "PUPEnrollmentRecordDeleterResult.h"

#include <set>

inline constexpr const char* PUPPartialErrorsByItemIdentifierKey = "OVKPartialErrorsByItemIdentifier";

class PUPEnrollmentRecordDeleter {
public:
    using Table = PUPEnrollmentRecordDeleterResult::Table;
    PUPEnrollmentRecordDeleter(Table records, std::set<RKMControlGroupIdentifier> identifiersToDelete);

    PUPEnrollmentRecordDeleterResult deleteEnrollmentRecords();

    const std::set<vorn::Data>& claimedAnchorCertificatePersistentIDs();
    const std::set<vorn::Data>& claimedIdentityPersistentIDs();
    const std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>& remainingEnrollmentRecords();

private:
    void deleteEnrollmentRecord(const PUPControlGroupEnrollmentRecord& record);
    void deleteIdentityPersistentIDIfUnclaimed(const std::optional<vorn::Data>& reference);
    void deletePersistentID(const std::optional<vorn::Data>& reference);

    Table originalTable_;
    std::set<RKMControlGroupIdentifier> identifiersToDelete_;
    std::optional<std::set<vorn::Data>> claimedAnchors_;
    std::optional<std::set<vorn::Data>> claimedIdentities_;
    std::optional<std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>> remaining_;
};
