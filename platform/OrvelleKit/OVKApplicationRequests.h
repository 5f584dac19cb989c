// What a teacher may ask of the installed applications: OrvelleKit's request
// (name, version, icon and badge icon) and the device-management one (name,
// version, icon). Without bundleIdentifiers every installed app is meant.
// Icons over kOVKMaximumApplicationIconBytes are left out.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t kOVKMaximumApplicationIconBytes = 64 * 1024;

// One application as OrvelleKit's fetch describes it.
class OVKApplicationObject : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKApplicationObject,
        (std::string, bundleIdentifier, setBundleIdentifier),
        (std::string, name, setName),
        (std::optional<std::string>, shortVersionString, setShortVersionString),
        (std::optional<vorn::Data>, iconData, setIconData),
        (std::optional<vorn::Data>, badgeIconData, setBadgeIconData))
};

// One application as the device-management framework describes it.
class RKMApplication : public vorn::Coding {
public:
    OVK_CODING_FIELDS(RKMApplication,
        (std::string, bundleIdentifier, setBundleIdentifier),
        (std::string, localizedName, setLocalizedName),
        (std::optional<std::string>, shortVersionString, setShortVersionString),
        (std::optional<vorn::Data>, iconData, setIconData))
    static std::shared_ptr<RKMApplication> ovk_applicationWithBundleIdentifier(std::string bundleIdentifier, std::string localizedName,
                                                                               std::optional<std::string> shortVersionString,
                                                                               std::optional<vorn::Data> iconData);
};

using OVKApplicationsByIdentifier = std::map<std::string, std::shared_ptr<OVKApplicationObject>>;
using RKMApplicationsByIdentifier = std::map<std::string, std::shared_ptr<RKMApplication>>;

class OVKFetchApplicationsRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKFetchApplicationsRequest,
        (std::optional<std::vector<std::string>>, bundleIdentifiers, setBundleIdentifiers))
};
OVK_REGISTER_REQUEST(OVKFetchApplicationsRequest)

class RKMFetchApplicationsRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(RKMFetchApplicationsRequest,
        (std::optional<std::vector<std::string>>, bundleIdentifiers, setBundleIdentifiers))
};
OVK_REGISTER_REQUEST(RKMFetchApplicationsRequest)

class OVKFetchApplicationsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchApplicationsResultObject,
        (OVKApplicationsByIdentifier, applicationsByIdentifier, setApplicationsByIdentifier))
};
OVK_REGISTER_RESULT(OVKFetchApplicationsResultObject)

class RKMFetchInstalledApplicationsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(RKMFetchInstalledApplicationsResultObject,
        (RKMApplicationsByIdentifier, applicationsByIdentifier, setApplicationsByIdentifier))
};
OVK_REGISTER_RESULT(RKMFetchInstalledApplicationsResultObject)
