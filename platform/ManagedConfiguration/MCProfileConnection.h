// The device's managed-configuration state as its owner sets it: whether the
// device is supervised and whether it is a shared (ephemeral multi-user)
// device. The state lives in <root>/system/Library/ManagedConfiguration/DeviceState.plist
// ({"Supervised": bool, "SharedDevice": bool, "MDMIdentityPersistentID": data,
// the keychain reference of the device-management identity}); a missing or unreadable file
// means neither. Tests and tools set it with setSupervised / setSharedDevice,
// which write the file and post MCCloudConfigurationDidChangeNotification on
// the default notification center (on the calling thread).
//
//   auto& connection = vorn::MCProfileConnection::sharedConnection();
//   if (connection.isSupervised()) ...
//   connection.setSupervised(true);     // observers hear of the change
//
// The names of the managed settings of course features are OrvelleKit's (OVKFeatures.h).
// Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <optional>

#include <mutex>
#include <string>

inline constexpr const char* MCCloudConfigurationDidChangeNotification = "MCCloudConfigurationDidChangeNotification";
// Posted (in-process) after a change of the state, the shared-device settings included.
inline constexpr const char* MCEffectiveSettingsChangedNotification = "MCEffectiveSettingsChangedNotification";
// Posted system-wide by whoever changes the device passcode (tools/device-state).
inline constexpr const char* MCPasscodeChangedNotificationName = "com.quorvin.managedconfiguration.passcodechanged";

namespace vorn {

class MCProfileConnection {
public:
    static MCProfileConnection& sharedConnection();
    // The state file under the current root.
    static std::string defaultStateFile();
    // A connection over another state file (tests).
    explicit MCProfileConnection(std::string stateFile);

    bool isSupervised() const;
    bool isSharedDevice() const;
    Expected<void> setSupervised(bool supervised);
    Expected<void> setSharedDevice(bool shared);
    // Whether the device has a passcode ("PasscodeSet" of the state file, read on every call).
    bool isPasscodeSet() const;
    Expected<void> setPasscodeSet(bool set);
    // Whether a shared device offers a guest (temporary) session
    // ("SharedDeviceTemporarySessionAllowed" of the state file, read on every call).
    bool isSharedDeviceTemporarySessionAllowed() const;
    Expected<void> setSharedDeviceTemporarySessionAllowed(bool allowed);
    // The keychain reference of the identity device management enrolled the device with; none when not enrolled.
    std::optional<Data> mdmIdentityPersistentID() const;
    Expected<void> setMDMIdentityPersistentID(std::optional<Data> reference);
    // Re-reads the file (another process may have changed it) and posts the
    // change notification when a value differs.
    void reload();

    const std::string& stateFile() const { return stateFile_; }

private:
    Expected<void> setValue(const char* key, bool value);
    void readLocked();
    Dictionary stateLocked() const;
    Expected<void> writeLocked(const Dictionary& state);

    std::string stateFile_;
    mutable std::mutex mutex_;
    bool supervised_ = false;
    bool sharedDevice_ = false;
    std::optional<Data> mdmIdentityPersistentID_;
};

}  // namespace vorn
