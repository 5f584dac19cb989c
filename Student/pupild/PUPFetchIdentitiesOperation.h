// Serves OVKFetchIdentitiesRequest: describes the active and staged identity
// of every visible course (certificate common names, fingerprint, validity),
// by group-identifier string. Never hands out key material.
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/Value.h"

class PUPRollingCourseIdentitySet;

class PUPFetchIdentitiesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    // {"CommonNamePrefix" (with a set), "Active" (always), "Staged" (with a staged reference)}.
    vorn::Dictionary resultDictionaryForRollingIdentity(const std::shared_ptr<PUPRollingCourseIdentitySet>& set) const;
    // The keys that can be found of {"CertificateCommonNames", "Fingerprint", "ValidityStartDate", "ValidityEndDate"}.
    vorn::Dictionary identityInfoFromIdentityPersistentID(const std::optional<vorn::Data>& persistentID) const;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
