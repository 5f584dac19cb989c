// Resources between teacher and student: a server resource through the
// student's resource cache, links and files the student shares, the
// teachers who may receive a share, and files a teacher sends.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <optional>
#include <string>
#include <vector>

class OVKFetchResourceRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchResourceRequest, (std::optional<std::string>, resourceURL, setResourceURL))
};
OVK_REGISTER_REQUEST(OVKFetchResourceRequest)

class OVKFetchResourceResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchResourceResultObject, (vorn::Data, resourceData, setResourceData))
};
OVK_REGISTER_RESULT(OVKFetchResourceResultObject)

class OVKShareRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKShareRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (std::optional<std::string>, targetType, setTargetType),
        (std::optional<std::string>, targetIdentifier, setTargetIdentifier),
        (std::vector<std::string>, urls, setUrls),
        (vorn::Dictionary, sandboxExtensions, setSandboxExtensions),
        (std::optional<std::string>, shareDescription, setShareDescription),
        (std::optional<vorn::Data>, previewImageData, setPreviewImageData),
        (std::optional<std::string>, sourceBundleIdentifier, setSourceBundleIdentifier))
};
OVK_REGISTER_REQUEST(OVKShareRequest)

class OVKBrowseForShareTargetsRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKBrowseForShareTargetsRequest)
};
OVK_REGISTER_REQUEST(OVKBrowseForShareTargetsRequest)

class OVKDownloadResourcesRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKDownloadResourcesRequest,
        (std::optional<RKMControlGroupIdentifier>, courseIdentifier, setCourseIdentifier),
        (vorn::Array, resources, setResources),  // {"url", "name", "size"} each
        (bool, openAfterDownloadCompletes, setOpenAfterDownloadCompletes),
        (std::optional<vorn::Data>, previewImageData, setPreviewImageData),
        (std::optional<std::string>, sourceBundleIdentifier, setSourceBundleIdentifier),
        (std::optional<std::string>, resourcesDescription, setResourcesDescription))
};
OVK_REGISTER_REQUEST(OVKDownloadResourcesRequest)

class OVKDownloadResourcesResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKDownloadResourcesResultObject, (std::vector<std::string>, resourceFileURLs, setResourceFileURLs))
};
OVK_REGISTER_RESULT(OVKDownloadResourcesResultObject)
