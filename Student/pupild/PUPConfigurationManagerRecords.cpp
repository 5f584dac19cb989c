// The configuration manager's services on top of the effective table: record
// lookup, the writes of ad-hoc records, requests to leave, the student's
// identities and anchors per course, and user images.
#include "PUPConfigurationManager.h"

#include "PUPEnrollmentRecordDeleter.h"

#include "Foundation/Assert.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/OVKPlatformInternetDateProvider.h"

#include <fstream>
#include <iterator>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Configuration");
    return logger;
}

std::shared_ptr<OVKKeychain> keychain() { return OVKKeychainProvider::sharedProvider().keychain(); }

vorn::Error saveFailure() {
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeConfigurationNotWritten,
                                       {{vorn::kLocalizedDescriptionKey, "The ad-hoc enrollment records could not be saved"}});
}

}  // namespace

// MARK: - Stored ad-hoc records

PUPConfigurationManager::RecordTable PUPConfigurationManager::adHocEnrollmentRecordsByGroupIdentifier() const {
    return recordTableFrom(*sharedAdHocEnrollmentRecordDictionaries());
}

PUPConfigurationManager::RecordTable PUPConfigurationManager::recordTableFrom(const vorn::Dictionary& dictionaries) const {
    RecordTable records;
    for (const auto& [key, value] : dictionaries) {
        const auto* dictionary = value.asDictionary();
        auto record = dictionary ? PUPControlGroupEnrollmentRecord::initWithDictionary(*dictionary,
                                                                                      PUPControlGroupEnrollmentRecord::AdHoc, false)
                                 : nullptr;
        if (!record) continue;
        if (adHocBaseUserIdentifier_ && record->rollingCourseIdentitySet())
            record->rollingCourseIdentitySet()->setUserIdentifier(*adHocBaseUserIdentifier_);
        records[record->groupIdentifier()] = record;
    }
    return records;
}

PUPConfigurationManager::RecordTable PUPConfigurationManager::storedAdHocRecordsForEvaluation() {
    auto dictionaries = sharedAdHocEnrollmentRecordDictionaries();
    std::optional<RecordsHandOver> handOver = std::move(handOver_);
    handOver_.reset();
    if (handOver && handOver->from == dictionaries && handOver->base == adHocBaseUserIdentifier_)
        return std::move(handOver->table);
    return recordTableFrom(*dictionaries);
}

bool PUPConfigurationManager::setAdHocEnrollmentRecordsByGroupIdentifier(const RecordTable& records) {
    vorn::Dictionary table;
    for (const auto& [identifier, record] : records)
        if (record && record->isAdHoc()) table.set(identifier.stringValue(), record->dictionaryValue());
    return setAdHocEnrollmentRecordDictionariesByGroupIdentifier(table);
}

// MARK: - Lookup and writes

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPConfigurationManager::enrollmentRecordWithIdentifier(
    const RKMControlGroupIdentifier& groupIdentifier) const {
    auto found = table_.find(groupIdentifier);
    return found == table_.end() ? nullptr : found->second;
}

vorn::Expected<void> PUPConfigurationManager::upsertEnrollmentRecord(
    const std::shared_ptr<PUPControlGroupEnrollmentRecord>& record, bool shouldUpdateConfiguration) {
    VORN_PARAMETER_ASSERT_NAMED(record, "enrollmentRecord");
    VORN_PARAMETER_ASSERT_NAMED(!record->isAdHoc() || record->rollingCourseIdentitySet(),
                                "enrollmentRecord.rollingCourseIdentitySet");
    // Loading reads every stored record back as ad hoc, so nothing else may be stored.
    if (!record->isAdHoc()) return vorn::makeUnexpected(OVKInvalidParameterError("enrollmentRecord.type"));
    auto stored = adHocEnrollmentRecordsByGroupIdentifier();
    stored[record->groupIdentifier()] = record;
    if (!setAdHocEnrollmentRecordsByGroupIdentifier(stored)) return vorn::makeUnexpected(saveFailure());
    if (shouldUpdateConfiguration) updateEffectiveConfiguration();
    return {};
}

vorn::Expected<void> PUPConfigurationManager::removeEnrollmentRecordsWithIdentifiers(
    const std::set<RKMControlGroupIdentifier>& identifiers, bool updateEffectiveConfiguration_) {
    PUPEnrollmentRecordDeleter deleter(adHocEnrollmentRecordsByGroupIdentifier(), identifiers);
    auto result = deleter.deleteEnrollmentRecords();
    // The records that could be removed are gone even when others were unknown.
    const bool saved = setAdHocEnrollmentRecordsByGroupIdentifier(result.remainingRecordsByIdentifier());
    if (!saved) return vorn::makeUnexpected(saveFailure());  // no re-evaluation: it would find the same records again
    if (updateEffectiveConfiguration_) updateEffectiveConfiguration();
    if (result.error()) return vorn::makeUnexpected(*result.error());
    return {};
}

vorn::Expected<void> PUPConfigurationManager::removeEnrollmentRecordWithIdentifier(const RKMControlGroupIdentifier& identifier,
                                                                                   bool updateEffectiveConfiguration_) {
    auto removed = removeEnrollmentRecordsWithIdentifiers({identifier}, updateEffectiveConfiguration_);
    if (removed || !removed.error().is(OVKErrorDomain, OVKErrorCodePartialFailure)) return removed;
    if (const auto* partial = removed.error().userInfo.dictionary(PUPPartialErrorsByItemIdentifierKey))
        if (const auto* own = partial->dictionary(identifier.stringValue()))
            if (auto error = vorn::Error::fromDictionary(*own)) return vorn::makeUnexpected(*error);
    return removed;
}

void PUPConfigurationManager::setRequestUnenroll(bool requesting, const RKMControlGroupIdentifier& course,
                                                 std::function<void(std::optional<vorn::Error>)> completion) {
    auto finish = [completion](std::optional<vorn::Error> error) {
        if (completion) completion(std::move(error));
    };
    auto current = enrollmentRecordWithIdentifier(course);
    if (!current) {
        finish(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnrecognized));
        return;
    }
    if (current->isRequestingUnenroll() == requesting) {
        finish(std::nullopt);
        return;
    }
    auto record = current->copy();
    record->setRequestingUnenroll(requesting);
    auto store = [this, finish](const std::shared_ptr<PUPControlGroupEnrollmentRecord>& changed) {
        auto upserted = upsertEnrollmentRecord(changed, true);
        if (!upserted) log().error("Did fail to upsert enrollment record: %{public}@", upserted.error().description());
        finish(upserted ? std::nullopt : std::optional<vorn::Error>(upserted.error()));
    };
    if (!requesting) {
        record->setAutomaticRemovalDate(std::nullopt);
        store(record);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    OVKPlatformInternetDateProvider::sharedProvider()->fetchInternetDateWithCompletion(
        [this, alive, record, store, finish](vorn::Expected<vorn::Date> date) {
            runOnMain([this, alive, record, store, finish, date] {
                if (!alive.lock()) return;
                if (!date) {
                    log().error("Did fail to fetch internet date and time for -setRequestUnenroll: %{public}@",
                                date.error().description());
                    finish(date.error());
                    return;
                }
                record->setAutomaticRemovalDate(removalDateFromBaseDate(*date));
                store(record);
            });
        });
}

// MARK: - Identities and anchors

std::shared_ptr<OVKIdentity> PUPConfigurationManager::cachedIdentity(const vorn::Data& reference) {
    if (auto found = identityCache_.find(reference); found != identityCache_.end()) return found->second;
    auto chain = keychain();
    auto identity = chain ? chain->identityWithPersistentID(reference) : nullptr;
    if (identity) identityCache_[reference] = identity;
    return identity;
}

std::shared_ptr<OVKCertificate> PUPConfigurationManager::cachedCertificate(const vorn::Data& reference) {
    if (auto found = certificateCache_.find(reference); found != certificateCache_.end()) return found->second;
    auto chain = keychain();
    auto certificate = chain ? chain->certificateWithPersistentID(reference) : nullptr;
    if (certificate) certificateCache_[reference] = certificate;
    return certificate;
}

std::shared_ptr<OVKIdentity> PUPConfigurationManager::clientIdentityForGroupIdentifier(const RKMControlGroupIdentifier& group) {
    log().info("Fetching client identity for %{public}@", group.stringValue());
    auto record = enrollmentRecordWithIdentifier(group);
    if (record && record->isRSV())
        return courseLibrary_ ? courseLibrary_->clientIdentityForCourseIdentifier(group) : nullptr;
    std::optional<vorn::Data> reference;
    if (record) {
        if (record->rollingCourseIdentitySet()) reference = record->rollingCourseIdentitySet()->activeIdentityPersistentID();
    } else {
        log().info("No enrollment record found when fetching client identity, defaulting to managed");
        if (managedRollingDeviceIdentitySet_) reference = managedRollingDeviceIdentitySet_->activeIdentityPersistentID();
    }
    if (!reference) {
        log().error("Failed to find a persistent to present for client identity");
        return nullptr;
    }
    auto chain = keychain();
    return chain ? chain->identityWithPersistentID(*reference) : nullptr;
}

std::shared_ptr<OVKIdentity> PUPConfigurationManager::stagedClientIdentityForGroupIdentifier(
    const RKMControlGroupIdentifier& group) {
    auto record = enrollmentRecordWithIdentifier(group);
    if (!record || record->isRSV() || !record->rollingCourseIdentitySet()) return nullptr;
    const auto& staged = record->rollingCourseIdentitySet()->stagedIdentityPersistentID();
    auto chain = keychain();
    return staged && chain ? chain->identityWithPersistentID(*staged) : nullptr;
}

std::vector<std::shared_ptr<OVKCertificate>> PUPConfigurationManager::trustedAnchorCertificatesForGroupIdentifier(
    const RKMControlGroupIdentifier& group) {
    auto record = enrollmentRecordWithIdentifier(group);
    if (record && record->isRSV())
        return courseLibrary_ ? courseLibrary_->trustedAnchorCertificatesForCourseIdentifier(group)
                              : std::vector<std::shared_ptr<OVKCertificate>>{};
    std::vector<vorn::Data> references;
    if (record) references = record->trustedAnchorCertificatePersistentIDs();
    if (references.empty()) references = managedAnchorPersistentIDs_;
    std::vector<std::shared_ptr<OVKCertificate>> certificates;
    for (const auto& reference : references) {
        if (auto certificate = cachedCertificate(reference))
            certificates.push_back(certificate);
        else
            log().error("Failed to retrieve trusted anchor for course (%{public}@) with persistentID %{public}@",
                        group.stringValue(), std::to_string(reference.size()) + " bytes");
    }
    return certificates;
}

std::optional<std::string> PUPConfigurationManager::adHocUserIdentifierForCourseWithIdentifier(
    const RKMControlGroupIdentifier& course) const {
    if (!adHocBaseUserIdentifier_) return std::nullopt;
    return *adHocBaseUserIdentifier_ + "/" + course.stringValue();
}

vorn::Dictionary PUPConfigurationManager::userDictionaryForCourseWithIdentifier(const RKMControlGroupIdentifier& course,
                                                                                const vorn::Dictionary& information) const {
    vorn::Dictionary user;
    if (auto identifier = adHocUserIdentifierForCourseWithIdentifier(course)) user.set(kOVKEDUUserIdentifierKey, *identifier);
    static const std::pair<const char*, const char*> kMapping[] = {
        {kOVKAdHocConfigurationStudentDisplayNameKey, kOVKEDUUserNameKey},
        {kOVKAdHocConfigurationStudentGivenNameKey, kOVKEDUUserGivenNameKey},
        {kOVKAdHocConfigurationStudentPhoneticGivenNameKey, kOVKEDUUserPhoneticGivenNameKey},
        {kOVKAdHocConfigurationStudentFamilyNameKey, kOVKEDUUserFamilyNameKey},
        {kOVKAdHocConfigurationStudentPhoneticFamilyNameKey, kOVKEDUUserPhoneticFamilyNameKey},
        {kOVKAdHocConfigurationStudentImageIdentifierKey, kOVKAdHocConfigurationStudentImageIdentifierKey},
        {kOVKAdHocConfigurationStudentImageDataKey, kOVKAdHocConfigurationStudentImageDataKey}};
    for (const auto& [from, to] : kMapping)
        if (const auto* value = information.find(from)) user.set(to, *value);
    return user;
}

// MARK: - User images

vorn::Expected<std::string> PUPConfigurationManager::storeUserImageData(const vorn::Data& imageData) {
    auto identifier = vorn::UUID::random().uuidString();
    if (auto stored = imageStore()->setData(imageData, identifier); !stored) return vorn::makeUnexpected(stored.error());
    return identifier;
}

vorn::Expected<std::optional<vorn::Data>> PUPConfigurationManager::userImageDataWithIdentifier(const std::string& identifier) {
    return imageStore()->dataForKey(identifier);
}

vorn::Expected<void> PUPConfigurationManager::deleteUserImageDataWithIdentifier(const std::string& identifier) {
    return imageStore()->removeDataForKey(identifier);
}

