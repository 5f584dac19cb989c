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

#include <cstdint>
#include <optional>
#include <utility>

#include <mutex>
#include <optional>
#include "Foundation/Value.h"
#include <string>

inline constexpr const char* MCCloudConfigurationDidChangeNotification = "MCCloudConfigurationDidChangeNotification";
// Posted (in-process) after a change of the state, the shared-device settings included.
inline constexpr const char* MCEffectiveSettingsChangedNotification = "MCEffectiveSettingsChangedNotification";
// Posted system-wide by whoever changes the device passcode (tools/device-state).
inline constexpr const char* MCPasscodeChangedNotificationName = "com.quorvin.managedconfiguration.passcodechanged";

// Restriction sections, features and app entries of a restriction client.
inline constexpr const char* KWIntersectionKey = "intersection";
inline constexpr const char* KWIntersectionValuesKey = "values";
inline constexpr const char* KWRestrictedBoolKey = "restrictedBool";
inline constexpr const char* KWRestrictedBoolValueKey = "value";
inline constexpr const char* KWRestrictedBoolPreferenceKey = "preference";
inline constexpr const char* KWFeatureAppLockBundleIDs = "appLockBundleIDs";
inline constexpr const char* KWFeatureAppLockMultipleAppsAllowed = "allowAppLockMultipleApps";
inline constexpr const char* kKWAppWhitelistIdentifierKey = "Identifier";
inline constexpr const char* kKWAppWhitelistUserEnabledOptionsKey = "UserEnabledOptions";
inline constexpr const char* kKWAppWhitelistUserEnabledOptionsNarrixKey = "Narrix";
inline constexpr const char* kKWAppWhitelistUserEnabledOptionInvertColorsKey = "InvertColors";
inline constexpr const char* kKWAppWhitelistUserEnabledOptionZoomKey = "Zoom";
inline constexpr const char* kKWAppWhitelistUserEnabledOptionHelptapKey = "Helptap";
// Posted system-wide by a restriction client after it changed its restriction.
inline constexpr const char* KWProfileListChangedNotification = "com.quorvin.managedconfiguration.profilelistchanged";
// Posted in-process (object: the connection) after the device's organization name, lock-screen
// footnote or asset tag changed through this connection.
inline constexpr const char* MCProfileListChangedNotification = "MCProfileListChangedNotification";

namespace vorn {

class MCProfileConnection {
public:
    // The connection over the state file of the root current at its first use.
    static MCProfileConnection& sharedConnection();
    // Points the shared connection at the current root's state file, reads it again and drops the
    // override (the root changed; a program's root is set once, before the first use).
    static void resetSharedConnection();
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
    // Seconds after a lock before the passcode is asked again ("PasscodeLockGracePeriod" of the state
    // file, read on every call); 0 when absent, not a non-negative integer, or the file is unreadable.
    std::uint64_t passcodeLockGracePeriod() const;
    Expected<void> setPasscodeLockGracePeriod(std::uint64_t seconds);
    // The keychain reference of the identity device management enrolled the device with; none when not enrolled.
    std::optional<Data> mdmIdentityPersistentID() const;
    Expected<void> setMDMIdentityPersistentID(std::optional<Data> reference);
    // What the device's owner tells about it, read from the state file at every call; none when absent or
    // empty: the organization that manages it ("OrganizationName"), the note shown on the lock screen for
    // whoever finds it ("LockScreenFootnote") and its asset tag ("AssetTag"). The setters (none removes the
    // key) keep the file's other keys and post MCProfileListChangedNotification when the value changed.
    std::optional<std::string> organizationName() const;
    std::optional<std::string> lockScreenFootnote() const;
    std::optional<std::string> assetTag() const;
    Expected<void> setOrganizationName(const std::optional<std::string>& name);
    Expected<void> setLockScreenFootnote(const std::optional<std::string>& footnote);
    Expected<void> setAssetTag(const std::optional<std::string>& tag);
    // Answers in place of the stored footnote and asset tag (a test mode's fakes; an empty text
    // answers none), never written to the file; none: the stored values again.
    void setFootnoteAndAssetTagOverride(std::optional<std::pair<std::string, std::string>> values);
    // Re-reads the file (another process may have changed it) and posts the
    // change notification when a value differs.
    void reload();

    const std::string& stateFile() const { return stateFile_; }

    // Restriction clients' store, <root>/system/Library/ManagedConfiguration/ClientRestrictions.plist:
    // {clientUUID: {"ClientType", "Restrictions", "AppsAndOptions"}}. No restrictions
    // and no apps remove the client's entry. Answers whether the stored restriction changed.
    static Expected<bool> applyRestrictionDictionary(const std::optional<Dictionary>& restrictions,
                                                     const std::optional<Array>& appsAndOptions, const std::string& clientType,
                                                     const std::string& clientUUID);
    static Dictionary clientRestrictions();
    // The apps of the one client that allows a single app only (an app lock), or none.
    static std::optional<std::string> singleAppLockBundleIdentifier();

private:
    Expected<void> setValue(const char* key, bool value);
    std::optional<std::string> stringValue(const char* key) const;
    std::optional<std::string> overriddenValue(bool footnote) const;
    Expected<void> setStringValue(const char* key, const std::optional<std::string>& value);
    void readLocked();
    Dictionary stateLocked() const;
    Expected<void> writeLocked(const Dictionary& state);

    std::string stateFile_;
    mutable std::mutex mutex_;
    std::optional<std::pair<std::string, std::string>> footnoteOverride_;  // footnote, asset tag
    bool supervised_ = false;
    bool sharedDevice_ = false;
    std::optional<Data> mdmIdentityPersistentID_;
};

}  // namespace vorn
