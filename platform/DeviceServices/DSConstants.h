// Names shared by the device services, their clients and tools/device-state:
// the keys of the simulated state file, the system-wide notification posted
// when each changes, the preferences that point the real readers at fixtures,
// and the in-process notifications of the services.
#pragma once

namespace vorn {

// Preferences (domain "com.quorvin.deviceservices", system preferences folder).
inline constexpr const char* kDSPreferencesDomain = "com.quorvin.deviceservices";
inline constexpr const char* kDSPowerSupplyPathKey = "PowerSupplyPath";    // default /sys/class/power_supply
inline constexpr const char* kDSHostnameFileKey = "HostnameFile";          // default /etc/hostname
inline constexpr const char* kDSMachineInfoFileKey = "MachineInfoFile";    // default /etc/machine-info
inline constexpr const char* kDSDataVolumePathKey = "DataVolumePath";      // default <root>/users

// Keys of <root>/system/Library/DeviceServices/State.plist.
inline constexpr const char* kDSHomeScreenLockedKey = "HomeScreenLocked";          // bool
inline constexpr const char* kDSScreenBlankedKey = "ScreenBlanked";                // unsigned state, 0 = on
inline constexpr const char* kDSDeviceOrientationKey = "DeviceOrientation";        // unsigned
inline constexpr const char* kDSInterfaceOrientationKey = "InterfaceOrientation";  // unsigned
inline constexpr const char* kDSMainScreenScaleKey = "MainScreenScale";            // real
inline constexpr const char* kDSMainScreenWidthKey = "MainScreenWidth";            // pixels
inline constexpr const char* kDSMainScreenHeightKey = "MainScreenHeight";          // pixels
inline constexpr const char* kDSModelKey = "Model";                                // string
inline constexpr const char* kDSSerialNumberKey = "SerialNumber";                  // string, absent: none
inline constexpr const char* kDSBuildVersionKey = "BuildVersion";                  // string
inline constexpr const char* kDSSystemVersionKey = "SystemVersion";                // string
inline constexpr const char* kDSInstalledApplicationsKey = "InstalledApplications";  // array of app dictionaries
inline constexpr const char* kDSSceneLayoutKey = "SceneLayout";                    // array of layout elements
inline constexpr const char* kDSVolumeKey = "Volume";                              // real 0..1
inline constexpr const char* kDSRoutesKey = "Routes";                              // array of route dictionaries
inline constexpr const char* kDSPickedRouteKey = "PickedRoute";                    // route dictionary
inline constexpr const char* kDSURLHandlersKey = "URLHandlers";      // {scheme: [bundle identifiers]}, in preference order
inline constexpr const char* kDSAppLinksKey = "AppLinks";            // {host: {"BundleIdentifier", "Enabled"}}
inline constexpr const char* kDSTetherlockActiveKey = "TetherlockActive";      // bool
inline constexpr const char* kDSTripleClickOptionsKey = "TripleClickOptions";  // array of integers
inline constexpr const char* kDSNowPlayingKey = "NowPlaying";              // {"BundleIdentifier", "PlaybackState"}
inline constexpr const char* kDSNarrixRunningKey = "NarrixRunning";        // bool: the screen reader is on
inline constexpr const char* kDSVolumeBeforeMuteKey = "VolumeBeforeMute";  // real: the volume a mute replaced
inline constexpr const char* kDSStatusBarItemsKey = "StatusBarItems";      // array of item numbers shown
inline constexpr const char* kDSStyleOverridesKey = "StyleOverrides";      // array of style-override numbers
inline constexpr const char* kDSDisplayImageKey = "DisplayImage";          // path of a PNG the simulated display shows
inline constexpr const char* kDSRouteStatusKey = "RouteStatus";            // {"RouteUID", "Status", "Sequence"}

// Fields of an installed application.
inline constexpr const char* kDSApplicationIdentifierKey = "ApplicationIdentifier";
inline constexpr const char* kDSApplicationShortVersionKey = "ShortVersion";
inline constexpr const char* kDSApplicationTypeKey = "ApplicationType";  // "System", "User", "Internal", ...
inline constexpr const char* kDSApplicationTagsKey = "Tags";             // array of strings ("hidden")
inline constexpr const char* kDSApplicationRestrictedKey = "Restricted";  // bool

// Fields of a scene layout element.
inline constexpr const char* kDSLayoutElementIdentifierKey = "Identifier";
inline constexpr const char* kDSLayoutElementBundleIdentifierKey = "BundleIdentifier";
inline constexpr const char* kDSLayoutElementRoleKey = "LayoutRole";  // 1 primary, 2 secondary, 5 pip, 7 floating
// The element identifier of the lock screen when it is part of the layout.
inline constexpr const char* kDSLockScreenElementIdentifier = "com.quorvin.scenes.lock-screen";

// Fields of a media route (the platform's own route dictionary).
inline constexpr const char* kDSRouteUIDKey = "RouteUID";
inline constexpr const char* kDSRouteNameKey = "RouteName";
inline constexpr const char* kDSRouteSupportsWirelessDisplayKey = "SupportsWirelessDisplay";
inline constexpr const char* kDSRouteRequiresPasswordKey = "RequiresPassword";
inline constexpr const char* kDSRoutePasswordTypeKey = "PasswordType";
// The simulated receiver's own facts: its PIN (never reported) and whether it is busy.
inline constexpr const char* kDSRoutePasswordKey = "Password";
inline constexpr const char* kDSRouteBusyKey = "Busy";
// The route's kind; the device itself is the default pickable route.
inline constexpr const char* kDSRouteTypeKey = "RouteType";
inline constexpr const char* kDSDefaultPickableRouteType = "Default";
inline constexpr const char* kDSLocalDeviceRouteUID = "LocalDevice";

// Fields of the now-playing state.
inline constexpr const char* kDSNowPlayingBundleIdentifierKey = "BundleIdentifier";
inline constexpr const char* kDSNowPlayingPlaybackStateKey = "PlaybackState";  // "playing" or "paused"

// The audio system's volume category of media playback.
inline constexpr const char* kDSAudioVideoCategory = "Audio/Video";

// System-wide names posted when a key of the state changes.
inline constexpr const char* kDSLockStateNotificationName = "com.quorvin.deckhall.lockstate";
inline constexpr const char* kDSHasBlankedScreenNotificationName = "com.quorvin.deckhall.hasBlankedScreen";
inline constexpr const char* kDSOrientationNotificationName = "com.quorvin.rearwickd.orientation";
inline constexpr const char* kDSDisplayIdentifiersChangedNotificationName = "com.quorvin.deckhall.display-identifiers.changed";
inline constexpr const char* kDSSubstantialTransitionNotificationName = "com.quorvin.mobile.SubstantialTransition";
inline constexpr const char* kDSInterfaceOrientationNotificationName = "com.quorvin.scenes.interface-orientation";
inline constexpr const char* kDSSceneLayoutNotificationName = "com.quorvin.scenes.layout";
inline constexpr const char* kDSVolumeNotificationName = "com.quorvin.mediaplayer.volume";
inline constexpr const char* kDSRoutesNotificationName = "com.quorvin.mediaremote.routes";
inline constexpr const char* kDSPickedRouteNotificationName = "com.quorvin.audio.picked-route";
inline constexpr const char* kDSTetherlockStatusNotificationName = "com.quorvin.accessibility.tetherlock.status";
inline constexpr const char* kDSRouteStatusNotificationName = "com.quorvin.mediaremote.route-status";
inline constexpr const char* kDSNowPlayingNotificationName = "com.quorvin.mediaremote.now-playing";

// Errors of the open-application service: a service error (code 1: request
// denied) carries the reason as its underlying error (code 1: unspecified,
// 4: not found, 7: the device is locked).
inline constexpr const char* kDSOpenApplicationServiceErrorDomain = "DSOpenApplicationServiceErrorDomain";
inline constexpr const char* kDSOpenApplicationErrorDomain = "DSOpenApplicationErrorDomain";
inline constexpr long kDSOpenApplicationServiceRequestDenied = 1;
inline constexpr long kDSOpenApplicationUnspecified = 1;
inline constexpr long kDSOpenApplicationNotFound = 4;
inline constexpr long kDSOpenApplicationLocked = 7;

// Open options (booleans).
inline constexpr const char* kDSOpenOptionUnlockDevice = "DSOpenApplicationOptionUnlockDevice";
inline constexpr const char* kDSOpenOptionPromptUnlockDevice = "DSOpenApplicationOptionPromptUnlockDevice";
inline constexpr const char* kDSOpenOptionActions = "DSOpenApplicationOptionActions";  // array of action dictionaries
inline constexpr const char* kDSWorkspaceOpenOptionBlockUntilComplete = "DSWorkspaceOpenOptionBlockUntilComplete";

// In-process notifications (default center).
inline constexpr const char* kDSBatteryLevelDidChangeNotification = "DSBatteryLevelDidChangeNotification";
inline constexpr const char* kDSBatteryStateDidChangeNotification = "DSBatteryStateDidChangeNotification";
inline constexpr const char* kDSActiveAudioRouteDidChangeNotification = "DSActiveAudioRouteDidChangeNotification";
// The media remote's, while asked for: the pickable routes changed; a route
// reported a status ({kDSRouteStatusRouteDescriptionKey: route dictionary,
// kDSRouteStatusValueKey: integer}).
inline constexpr const char* kDSPickableRoutesDidChangeNotification = "DSPickableRoutesDidChangeNotification";
inline constexpr const char* kDSRouteStatusDidChangeNotification = "DSRouteStatusDidChangeNotification";
inline constexpr const char* kDSRouteStatusRouteDescriptionKey = "DSRouteStatusRouteDescription";
inline constexpr const char* kDSRouteStatusValueKey = "DSRouteStatusValue";

// Errors of the audio system (kDSAudioSystemErrorDomain): 1 an unknown volume
// category, 2 a volume that is not a finite number in [0, 1], 3 the state
// could not be written.
inline constexpr const char* kDSAudioSystemErrorDomain = "DSAudioSystemErrorDomain";

}  // namespace vorn
