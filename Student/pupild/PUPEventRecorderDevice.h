// What the event recorder reads of the device, as observable properties: the
// lock state (1 is unlocked), the open apps (bundle identifiers, none when
// unknown) and the platform. The daemon's device adopts it.
#pragma once

#include "PUPKeyValueObservable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kPUPDeviceLockStateKeyPath = "lockState";
inline constexpr std::uint64_t kPUPDeviceLockStateUnlocked = 1;

class PUPEventRecorderDevice : public PUPKeyValueObservable {
public:
    virtual std::uint64_t lockState() const = 0;
    virtual std::optional<std::vector<std::string>> allOpenApplications() const = 0;  // OVKDeviceAllOpenApplicationsKey
    virtual std::uint64_t platform() const = 0;
};
