#include "PUPEnrollmentRecordDeleter.h"

#include "PUPClaimedIdentityPersistentIDs.h"
#include "PUPRollingIdentitySet.h"

#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKUsageStatistics.h"

PUPEnrollmentRecordDeleter::PUPEnrollmentRecordDeleter(Table records, std::set<RKMControlGroupIdentifier> identifiersToDelete)
    : originalTable_(std::move(records)), identifiersToDelete_(std::move(identifiersToDelete)) {}

const std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>>& PUPEnrollmentRecordDeleter::remainingEnrollmentRecords() {
    if (!remaining_) {
        remaining_.emplace();
        for (const auto& [identifier, record] : originalTable_)
            if (!identifiersToDelete_.contains(identifier)) remaining_->push_back(record);
    }
    return *remaining_;
}

const std::set<vorn::Data>& PUPEnrollmentRecordDeleter::claimedAnchorCertificatePersistentIDs() {
    if (!claimedAnchors_) {
        claimedAnchors_.emplace();
        for (const auto& record : remainingEnrollmentRecords())
            for (const auto& anchor : record->trustedAnchorCertificatePersistentIDs()) claimedAnchors_->insert(anchor);
    }
    return *claimedAnchors_;
}

const std::set<vorn::Data>& PUPEnrollmentRecordDeleter::claimedIdentityPersistentIDs() {
    if (!claimedIdentities_)
        claimedIdentities_ = PUPClaimedIdentityPersistentIDs::persistentIDsClaimedByEnrollmentRecords(remainingEnrollmentRecords());
    return *claimedIdentities_;
}

PUPEnrollmentRecordDeleterResult PUPEnrollmentRecordDeleter::deleteEnrollmentRecords() {
    vorn::Dictionary errors;
    for (const auto& identifier : identifiersToDelete_) {
        auto found = originalTable_.find(identifier);
        if (found == originalTable_.end() || !found->second) {
            errors.set(identifier.stringValue(), vorn::Value(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnrecognized)
                                                                 .toDictionary()));
            continue;
        }
        deleteEnrollmentRecord(*found->second);
    }
    Table remaining;
    for (const auto& record : remainingEnrollmentRecords()) remaining.emplace(record->groupIdentifier(), record);
    std::optional<vorn::Error> error;
    if (!errors.empty())
        error = OVKErrorWithCodeAndUserInfo(OVKErrorCodePartialFailure, {{PUPPartialErrorsByItemIdentifierKey, errors}});
    return PUPEnrollmentRecordDeleterResult(std::move(remaining), std::move(error));
}

void PUPEnrollmentRecordDeleter::deleteEnrollmentRecord(const PUPControlGroupEnrollmentRecord& record) {
    for (const auto& anchor : record.trustedAnchorCertificatePersistentIDs())
        if (!claimedAnchorCertificatePersistentIDs().contains(anchor)) deletePersistentID(anchor);
    if (const auto& set = record.rollingCourseIdentitySet()) {
        deleteIdentityPersistentIDIfUnclaimed(set->activeIdentityPersistentID());
        deleteIdentityPersistentIDIfUnclaimed(set->stagedIdentityPersistentID());
    }
    OVKUsageStatistics::logDidDeleteCourse();
}

void PUPEnrollmentRecordDeleter::deleteIdentityPersistentIDIfUnclaimed(const std::optional<vorn::Data>& reference) {
    if (reference && !claimedIdentityPersistentIDs().contains(*reference)) deletePersistentID(reference);
}

void PUPEnrollmentRecordDeleter::deletePersistentID(const std::optional<vorn::Data>& reference) {
    if (!reference) return;
    PUPRollingIdentitySet::removeKeychainItem(*reference);
}
