// The identities of every visible course, by group-identifier string: {"CommonNamePrefix",
// "Active", "Staged"}, each identity {"CertificateCommonNames", "Fingerprint", "ValidityStartDate",
// "ValidityEndDate"}.
#pragma once

#include "OrvelleKit/OVKResultObject.h"

class OVKFetchIdentitiesTaskResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchIdentitiesTaskResultObject,
        (vorn::Dictionary, courseIdentityInfosByGroupIdentifier, setCourseIdentityInfosByGroupIdentifier))
};
OVK_REGISTER_RESULT(OVKFetchIdentitiesTaskResultObject)
