// A store of property-list objects by key: what the configuration manager
// keeps its files in. A key is a relative path below the store's base; each
// key is one file.
//
//   store->pup_setPlistObject(vorn::Value(profile), "/Library/StudentConfiguration.plist");
//   auto profile = store->pup_plistObjectForKey("/Library/StudentConfiguration.plist");
//
// Main thread only.
#pragma once

#include "Foundation/Value.h"

#include <optional>
#include <string>

class PUPConfigurationDataStoreProtocol {
public:
    virtual ~PUPConfigurationDataStoreProtocol() = default;
    // None for a missing, unreadable or malformed file.
    virtual std::optional<vorn::Value> pup_plistObjectForKey(const std::string& key) const = 0;
    // Whether the file now holds the object (none: whether the file was removed).
    virtual bool pup_setPlistObject(const std::optional<vorn::Value>& object, const std::string& key) = 0;
    // A stamp of what the file of key is now (its path, device, inode, size,
    // modification and change times), for callers that keep what they read:
    // an equal stamp is the same file, unchanged. None: the store cannot tell,
    // and the caller reads again.
    virtual std::optional<std::string> pup_versionStampForKey(const std::string& key) const {
        (void)key;
        return std::nullopt;
    }
};
