// The configuration manager's property-list store: one binary property list
// per key under a base folder, written atomically and readable by its owner
// only (0600, they hold the profile, the ad-hoc configuration and user data).
// No cache: every read goes to the file; pup_versionStampForKey tells callers
// that keep what they read whether the file changed (one stat).
//
//   auto store = std::make_shared<PUPFileBackedDirectoryDataStore>(*StudentAdditions::systemContainerURL());
//   store->pup_setPlistObject(vorn::Value(users), "/Library/AuxiliaryUsers.plist");
//
// Keys are relative paths; a leading "/" only separates the key from the base.
// A key with "." or ".." components, or one that leads outside the base once
// links are resolved, is refused (reads none, writes NO). Main thread only.
#pragma once

#include "PUPConfigurationDataStoreProtocol.h"

#include "Foundation/Error.h"

#include <string>

class PUPFileBackedDirectoryDataStore : public PUPConfigurationDataStoreProtocol {
public:
    explicit PUPFileBackedDirectoryDataStore(std::string baseURL);

    const std::string& baseURL() const { return mBaseURL; }
    // The file of a key: the base and the key as two path components.
    std::string pup_urlForKey(const std::string& key) const;

    std::optional<vorn::Value> pup_plistObjectForKey(const std::string& key) const override;
    bool pup_setPlistObject(const std::optional<vorn::Value>& object, const std::string& key) override;
    std::optional<std::string> pup_versionStampForKey(const std::string& key) const override;

private:
    vorn::Expected<std::string> safeURLForKey(const std::string& key) const;

    const std::string mBaseURL;
};
