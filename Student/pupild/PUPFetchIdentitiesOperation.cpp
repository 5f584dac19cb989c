#include "PUPFetchIdentitiesOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPRollingCourseIdentitySet.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchIdentitiesRequest.h"
#include "OrvelleKit/OVKFetchIdentitiesTaskResultObject.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchIdentitiesOperation)

bool PUPFetchIdentitiesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchIdentitiesRequest>(request, error, OVKInvalidParameterError("request"));
}

vorn::Dictionary PUPFetchIdentitiesOperation::identityInfoFromIdentityPersistentID(const std::optional<vorn::Data>& persistentID) const {
    vorn::Dictionary info;
    auto keychain = persistentID ? OVKKeychainProvider::sharedProvider().keychain() : nullptr;
    auto identity = keychain ? keychain->identityWithPersistentID(*persistentID) : nullptr;
    if (!identity || !identity->certificate()) return info;
    const auto& certificate = *identity->certificate();
    vorn::Array names;
    for (const auto& name : certificate.commonNames()) names.emplace_back(name);
    info.set("CertificateCommonNames", std::move(names));
    info.set("Fingerprint", certificate.fingerprint());
    info.set("ValidityStartDate", ovk_JSONStringValue(certificate.validityDateInterval().startDate));
    info.set("ValidityEndDate", ovk_JSONStringValue(certificate.validityDateInterval().endDate));
    return info;
}

vorn::Dictionary PUPFetchIdentitiesOperation::resultDictionaryForRollingIdentity(
    const std::shared_ptr<PUPRollingCourseIdentitySet>& set) const {
    vorn::Dictionary course;
    if (set)
        if (auto prefix = set->commonNamePrefix()) course.set("CommonNamePrefix", *prefix);
    course.set("Active", identityInfoFromIdentityPersistentID(set ? set->activeIdentityPersistentID() : std::nullopt));
    if (set && set->stagedIdentityPersistentID())
        course.set("Staged", identityInfoFromIdentityPersistentID(set->stagedIdentityPersistentID()));
    return course;
}

void PUPFetchIdentitiesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    vorn::Dictionary infos;
    for (const auto& record : context()->configurationManager()->visibleGroupEnrollmentRecords())
        infos.set(record->groupIdentifier().stringValue(), resultDictionaryForRollingIdentity(record->rollingCourseIdentitySet()));
    auto result = std::make_shared<OVKFetchIdentitiesTaskResultObject>();
    result->setCourseIdentityInfosByGroupIdentifier(std::move(infos));
    endOperationWithResultObject(result);
}
