// The smallest configuration manager that lets the daemon start, serve local
// clients and join the class sessions of one managed profile: the built-in
// managed course of local clients, plus the courses of the profile read from
// <root>/system/Library/PupildStandInConfiguration.plist:
//
//   { "Profile": { kOVKEDUOrganizationUUIDKey, kOVKEDUSingleUserIdentifierKey,
//                  kOVKEDUUsersKey, kOVKEDUGroupsKey },
//     "Supervised": true,
//     "AnchorCertificates": [ "<teacher certificate PEM>", ... ] }
//
// The student's identity is made fresh for the run (not stored). No ad-hoc or
// roster configuration, persistence or identity rolling yet.
#include "PUPConfigurationManager.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include <fstream>
#include <iterator>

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
    return organizations;  // the built-in local course is hidden, so it names no organization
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

bool PUPConfigurationManager::hasIdentities() const { return !studentIdentifier_.empty(); }
bool PUPConfigurationManager::isSupervised() const { return supervised_; }

std::shared_ptr<OVKIdentity> PUPConfigurationManager::clientIdentityForGroupIdentifier(const RKMControlGroupIdentifier& group) {
    if (!enrollmentRecordWithIdentifier(group) || studentIdentifier_.empty()) return nullptr;
    if (!studentIdentity_) {
        auto keychain = OVKKeychainProvider::sharedProvider().keychain();
        auto made = keychain ? keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration(studentIdentifier_))
                             : vorn::Expected<std::shared_ptr<OVKIdentity>>(nullptr);
        if (made) studentIdentity_ = *made;
    }
    return studentIdentity_;
}

std::vector<std::shared_ptr<OVKCertificate>> PUPConfigurationManager::trustedAnchorCertificatesForGroupIdentifier(
    const RKMControlGroupIdentifier& group) const {
    return enrollmentRecordWithIdentifier(group) ? anchors_ : std::vector<std::shared_ptr<OVKCertificate>>{};
}

void PUPConfigurationManager::loadManagedConfiguration() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    auto path = vorn::VornRoot::systemPath("/Library/PupildStandInConfiguration.plist");
    if (!path) return;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto plist = vorn::PropertyList::decode(bytes);
    const auto* root = plist ? plist->asDictionary() : nullptr;
    const auto* profile = root ? root->dictionary("Profile") : nullptr;
    auto organization = profile ? vorn::UUID::fromString(profile->string(kOVKEDUOrganizationUUIDKey).value_or(""))
                                : std::nullopt;
    if (!organization) {
        log.error("Ignoring the managed configuration %{public}@: no organization", *path);
        return;
    }
    supervised_ = root->boolValue("Supervised");
    studentIdentifier_ = profile->string(kOVKEDUSingleUserIdentifierKey).value_or("");
    anchors_.clear();
    if (const auto* pems = root->array("AnchorCertificates"))
        for (const auto& pem : *pems)
            if (pem.asString())
                if (auto certificate = OVKCertificate::makeWithPEM(*pem.asString())) anchors_.push_back(certificate);
    std::map<std::string, OVKUser> users;
    if (const auto* list = profile->array(kOVKEDUUsersKey))
        for (const auto& entry : *list)
            if (entry.asDictionary())
                if (auto user = OVKUser::initWithDictionary(*entry.asDictionary()); user && !user->userIdentifier().empty())
                    users.emplace(user->userIdentifier(), *user);
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
    if (const auto* groups = profile->array(kOVKEDUGroupsKey)) {
        for (const auto& entry : *groups) {
            const auto* group = entry.asDictionary();
            if (!group) continue;
            bool member = false;
            if (const auto* members = group->array(kOVKEDUGroupMemberIdentifiersKey))
                for (const auto& m : *members) member = member || (m.asString() && *m.asString() == studentIdentifier_);
            if (!member) continue;
            auto beacon = std::uint16_t(std::uint32_t(group->integer(kOVKEDUGroupBeaconIDKey)) & 0xFFFF);
            auto record = std::make_shared<PUPControlGroupEnrollmentRecord>(RKMControlGroupIdentifier(*organization, beacon),
                                                                            PUPControlGroupEnrollmentRecord::Managed);
            std::map<std::string, OVKUser> instructors;
            if (const auto* leaders = group->array(kOVKEDUGroupLeaderIdentifiersKey))
                for (const auto& l : *leaders)
                    if (l.asString())
                        if (auto it = users.find(*l.asString()); it != users.end()) instructors.emplace(it->first, it->second);
            record->setInstructorsByIdentifier(std::move(instructors));
            records.push_back(record);
        }
    }
    log.info("Managed configuration: %{public}@ courses of organization %{public}@", std::int64_t(records.size()),
             organization->uuidString());
    setEnrollmentRecords(std::move(records));
}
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
