// The configuration and permission requests and results that the daemon
// serves to the settings pane, the login window and tools. Fields are the
// ones the daemon reads or sets.
#pragma once

#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKFeaturePermissionResultObject.h"
#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/OVKFetchCoursesRequest.h"
#include "OrvelleKit/OVKFetchCoursesResultObject.h"

#include <map>
#include <string>
#include <vector>

class OVKFetchCoursePermissionsRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchCoursePermissionsRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier))
};
OVK_REGISTER_REQUEST(OVKFetchCoursePermissionsRequest)

class OVKSetCoursePermissionRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetCoursePermissionRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, feature, setFeature),
        (std::optional<std::uint64_t>, permission, setPermission))
};
OVK_REGISTER_REQUEST(OVKSetCoursePermissionRequest)

using OVKFeaturePermissionsByFeature = std::map<std::string, std::shared_ptr<OVKFeaturePermissionResultObject>>;
class OVKFetchCoursePermissionsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchCoursePermissionsResultObject,
        (OVKFeaturePermissionsByFeature, permissionsByFeature, setPermissionsByFeature))
};
OVK_REGISTER_RESULT(OVKFetchCoursePermissionsResultObject)

class OVKFetchAdHocConfigurationRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchAdHocConfigurationRequest)
};
OVK_REGISTER_REQUEST(OVKFetchAdHocConfigurationRequest)

class OVKFetchAdHocConfigurationResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchAdHocConfigurationResultObject, (vorn::Dictionary, configuration, setConfiguration))
};
OVK_REGISTER_RESULT(OVKFetchAdHocConfigurationResultObject)

class OVKSetAdHocConfigurationRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKSetAdHocConfigurationRequest,
        (vorn::Dictionary, configuration, setConfiguration),
        (bool, merge, setMerge))
};
OVK_REGISTER_REQUEST(OVKSetAdHocConfigurationRequest)

class OVKFetchOrvelleConfigurationRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchOrvelleConfigurationRequest)
};
OVK_REGISTER_REQUEST(OVKFetchOrvelleConfigurationRequest)

class OVKFetchOrvelleConfigurationResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchOrvelleConfigurationResultObject,
        (vorn::Dictionary, configurationsByType, setConfigurationsByType),
        (std::optional<vorn::Dictionary>, configuration, setConfiguration))
};
OVK_REGISTER_RESULT(OVKFetchOrvelleConfigurationResultObject)

class OVKFetchRestrictionsRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchRestrictionsRequest)
};
OVK_REGISTER_REQUEST(OVKFetchRestrictionsRequest)

class OVKFetchRestrictionsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchRestrictionsResultObject, (vorn::Dictionary, valuesByRestriction, setValuesByRestriction))
};
OVK_REGISTER_RESULT(OVKFetchRestrictionsResultObject)

