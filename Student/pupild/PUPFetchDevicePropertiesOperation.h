// Serves RKMFetchDevicePropertiesRequest: the current value of each requested
// key (null for one without value), or Quendle error 2 "propertyName" for a
// key the device does not know. Device values are read while the operation
// holds an observation token, so they are current even when no session keeps
// the device observing; per-course user properties come from the session's
// course. The teacher's lock passcode is a secret and always reads null.
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class PUPFetchDevicePropertiesOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    static const std::vector<std::string>& userPropertyKeys();
    vorn::Value valueForUserPropertyKey(const std::string& key) const;

    // Keychain persistent identifier (hex) -> certificate fingerprint; may drop entries at any time.
    struct FingerprintCache {
        static constexpr std::size_t kCapacity = 64;
        std::map<std::string, std::string> entries;
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
    };
    static FingerprintCache& fingerprintsByPersistentIDCache();

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    vorn::Value stagedIdentityFingerprint() const;
};
