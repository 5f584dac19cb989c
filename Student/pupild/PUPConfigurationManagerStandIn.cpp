// The smallest configuration manager that lets the daemon start and serve local
// clients: the built-in managed course of local clients plus whatever records
// are set; no persistence, profiles, roster or identities yet.
#include "PUPConfigurationManager.h"

#include "Foundation/NotificationCenter.h"

PUPConfigurationManager::PUPConfigurationManager() {
    records_.push_back(PUPControlGroupEnrollmentRecord::managedKIPEnrollmentRecord());
}

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPConfigurationManager::enrollmentRecordWithIdentifier(
    const RKMControlGroupIdentifier& groupIdentifier) const {
    for (const auto& record : records_)
        if (record->groupIdentifier() == groupIdentifier) return record;
    return nullptr;
}

std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> PUPConfigurationManager::groupEnrollmentRecords() const {
    return records_;
}

std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> PUPConfigurationManager::visibleGroupEnrollmentRecords()
    const {
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> visible;
    for (const auto& record : records_)
        if (!record->isHidden()) visible.push_back(record);
    return visible;
}

std::set<RKMControlGroupIdentifier> PUPConfigurationManager::enrolledControlGroupIdentifiers() const {
    std::set<RKMControlGroupIdentifier> identifiers;
    for (const auto& record : visibleGroupEnrollmentRecords()) identifiers.insert(record->groupIdentifier());
    return identifiers;
}

std::set<vorn::UUID> PUPConfigurationManager::organizationUUIDs() const {
    std::set<vorn::UUID> organizations;
    for (const auto& record : visibleGroupEnrollmentRecords())
        if (record->isManaged()) organizations.insert(record->groupIdentifier().organizationUUID());
    return organizations;
}

std::uint64_t PUPConfigurationManager::configurationType() const {
    std::uint64_t type = 0;
    for (const auto& record : visibleGroupEnrollmentRecords()) {
        switch (record->type()) {
        case PUPControlGroupEnrollmentRecord::Managed: type |= 1; break;
        case PUPControlGroupEnrollmentRecord::AdHoc: type |= 2; break;
        case PUPControlGroupEnrollmentRecord::SchoolRoster: type |= 4; break;
        }
    }
    return type;
}

bool PUPConfigurationManager::hasIdentities() const { return false; }
bool PUPConfigurationManager::isInstructorOnEDU() const { return false; }
bool PUPConfigurationManager::hasNonSynthesizedEnrollmentRecords() const { return !visibleGroupEnrollmentRecords().empty(); }
std::optional<std::string> PUPConfigurationManager::adHocBaseUserIdentifier() const { return std::nullopt; }

void PUPConfigurationManager::setRequestUnenroll(bool, const RKMControlGroupIdentifier&,
                                                 std::function<void(std::optional<vorn::Error>)> completion) {
    if (completion) completion(std::nullopt);
}

void PUPConfigurationManager::setEnrollmentRecords(std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records) {
    records_ = std::move(records);
    records_.insert(records_.begin(), PUPControlGroupEnrollmentRecord::managedKIPEnrollmentRecord());
    vorn::NotificationCenter::defaultCenter().post(PUPConfigurationManagerDidUpdateConfigurationNotificationName, this);
}
