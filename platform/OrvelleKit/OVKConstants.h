// The names every Vorn component shares with OrvelleKit: notification names,
// user-info keys, error user-info keys, configuration keys (managed profile and
// ad-hoc), device property keys, bundle and keychain group identifiers, and the
// framework's intervals. Defined here once; deliverables include this header
// rather than spelling the strings themselves.
//
//   center.post(OVKStudentPermissionsDidChangeNotificationName);
//   auto name = configuration.string(kOVKAdHocConfigurationStudentDisplayNameKey);
//
// A string constant's value is its own name unless a stored file, a peer or a
// log line needs another text. Changing a value changes stored files and the
// wire: don't.
#pragma once

#include <cstdint>

// In-process and task-session notification names.
inline constexpr const char* OVKActiveStudentCoursesDidChangeNotificationName = "OVKActiveStudentCoursesDidChangeNotificationName";
inline constexpr const char* OVKCourseInvitationDidFailNotificationName = "OVKCourseInvitationDidFailNotificationName";
inline constexpr const char* OVKCourseInvitationDidSucceedNotificationName = "OVKCourseInvitationDidSucceedNotificationName";
inline constexpr const char* OVKCourseInvitationsUpdatedNotificationName = "OVKCourseInvitationsUpdatedNotificationName";
inline constexpr const char* OVKDidReceiveQMXMessageNotificationName = "OVKDidReceiveQMXMessageNotificationName";
inline constexpr const char* OVKInviteToCourseDidAcceptNotificationName = "OVKInviteToCourseDidAcceptNotificationName";
inline constexpr const char* OVKInviteToCourseDidFailNotificationName = "OVKInviteToCourseDidFailNotificationName";
inline constexpr const char* OVKInviteToCourseDidSucceedNotificationName = "OVKInviteToCourseDidSucceedNotificationName";
inline constexpr const char* OVKLogEventsDidChangeNotificationName = "OVKLogEventsDidChangeNotificationName";
inline constexpr const char* OVKOperationDidBeginPromptingForRequestPermissionNotificationName = "OVKOperationDidBeginPromptingForRequestPermissionNotificationName";
inline constexpr const char* OVKOperationDidEndPromptingForRequestPermissionNotificationName = "OVKOperationDidEndPromptingForRequestPermissionNotificationName";
inline constexpr const char* OVKScreenObservingInstructorsDidChangeNotificationName = "OVKScreenObservingInstructorsDidChangeNotificationName";
inline constexpr const char* OVKSettingsBundleAdHocConfigurationDidChangeNotificationName = "OVKSettingsBundleAdHocConfigurationDidChangeNotificationName";
inline constexpr const char* OVKSettingsUIVisibilityDidChangeNotificationName = "OVKSettingsUIVisibilityDidChangeNotificationName";
inline constexpr const char* OVKShareTargetsDidChangeNotificationName = "OVKShareTargetsDidChangeNotificationName";
inline constexpr const char* OVKStudentDidShareURLNotificationName = "OVKStudentDidShareURLNotificationName";
inline constexpr const char* OVKStudentPermissionsDidChangeNotificationName = "OVKStudentPermissionsDidChangeNotificationName";
inline constexpr const char* RKMDevicePropertiesDidChangeNotificationName = "RKMDevicePropertiesDidChangeNotificationName";

// Notification user-info keys and task-session client/server user-info keys.
inline constexpr const char* OVKActiveInstructorIdentifiersUserInfoKey = "OVKActiveInstructorIdentifiersUserInfoKey";
inline constexpr const char* OVKActiveStudentCourseIdentifierStringsUserInfoKey = "OVKActiveStudentCourseIdentifierStringsUserInfoKey";
inline constexpr const char* OVKCourseInvitationAcceptanceFailedUserInfoKey = "OVKCourseInvitationAcceptanceFailedUserInfoKey";
inline constexpr const char* OVKCourseInvitationAcceptedUserInfoKey = "OVKCourseInvitationAcceptedUserInfoKey";
inline constexpr const char* OVKCourseInvitationIdentifierUserInfoKey = "OVKCourseInvitationIdentifierUserInfoKey";
inline constexpr const char* OVKCourseInvitationIdentifiersFoundUserInfoKey = "OVKCourseInvitationIdentifiersFoundUserInfoKey";
inline constexpr const char* OVKCourseInvitationIdentifiersLostUserInfoKey = "OVKCourseInvitationIdentifiersLostUserInfoKey";
inline constexpr const char* OVKCourseInvitationLocalizedReasonUserInfoKey = "OVKCourseInvitationLocalizedReasonUserInfoKey";
inline constexpr const char* OVKInviteToCoursePinUserInfoKey = "OVKInviteToCoursePinUserInfoKey";
inline constexpr const char* OVKInviteToCourseReasonUserInfoKey = "OVKInviteToCourseReasonUserInfoKey";
inline constexpr const char* OVKInviteToCourseStudentInformationUserInfoKey = "OVKInviteToCourseStudentInformationUserInfoKey";
inline constexpr const char* OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey = "OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey";
inline constexpr const char* OVKOpenAppsDidChangeEventName = "OVKOpenAppsDidChangeEventName";
inline constexpr const char* OVKOpenAppsDidChangeEventPlatformUserInfoKey = "OVKOpenAppsDidChangeEventPlatformUserInfoKey";
inline constexpr const char* OVKOpenAppsDidChangeEventPrimaryBundleIdentifierUserInfoKey = "OVKOpenAppsDidChangeEventPrimaryBundleIdentifierUserInfoKey";
inline constexpr const char* OVKSettingsUIVisibilityUserInfoKey = "OVKSettingsUIVisibilityUserInfoKey";
inline constexpr const char* OVKShareTargetsUserInfoKey = "OVKShareTargetsUserInfoKey";
inline constexpr const char* OVKSharedURLDisplayNameUserInfoKey = "OVKSharedURLDisplayNameUserInfoKey";
inline constexpr const char* OVKSharedURLPreviewImageDataUserInfoKey = "OVKSharedURLPreviewImageDataUserInfoKey";
inline constexpr const char* OVKSharedURLResourcesKey = "OVKSharedURLResourcesKey";
inline constexpr const char* OVKSharedURLSourceBundleIdentifierUserInfoKey = "OVKSharedURLSourceBundleIdentifierUserInfoKey";
inline constexpr const char* OVKSharedURLUserInfoKey = "OVKSharedURLUserInfoKey";
inline constexpr const char* OVKTaskClientInstructorIdentifierUserInfoKey = "OVKTaskClientInstructorIdentifierUserInfoKey";
inline constexpr const char* OVKTaskClientInstructorOSVersionUserInfoKey = "OVKTaskClientInstructorOSVersionUserInfoKey";
inline constexpr const char* OVKTaskClientInstructorOrvelleAppVersionUserInfoKey = "OVKTaskClientInstructorOrvelleAppVersionUserInfoKey";
inline constexpr const char* OVKTaskClientInstructorPlatformUserInfoKey = "OVKTaskClientInstructorPlatformUserInfoKey";
inline constexpr const char* OVKTaskClientSessionIdentifierUserInfoKey = "OVKTaskClientSessionIdentifierUserInfoKey";
inline constexpr const char* OVKTaskClientSessionTokenUserInfoKey = "OVKTaskClientSessionTokenUserInfoKey";
inline constexpr const char* OVKTaskServerBaseStudentIdentifierUserInfoKey = "OVKTaskServerBaseStudentIdentifierUserInfoKey";

// Error user-info keys.
inline constexpr const char* OVKPartialErrorsByItemIdentifier = "OVKPartialErrorsByItemIdentifier";
inline constexpr const char* RKMBundleIdentifierErrorKey = "RKMBundleIdentifierErrorKey";
inline constexpr const char* RKMURLStringErrorKey = "RKMURLStringErrorKey";
inline constexpr const char* kOVKFeatureErrorKey = "kOVKFeatureErrorKey";
inline constexpr const char* kOVKInvalidIdentifierErrorKey = "kOVKInvalidIdentifierErrorKey";
inline constexpr const char* kOVKInvalidParameterErrorKey = "kOVKInvalidParameterErrorKey";
inline constexpr const char* kOVKItemNameErrorKey = "kOVKItemNameErrorKey";
inline constexpr const char* kOVKSessionIdentifierStringErrorKey = "kOVKSessionIdentifierStringErrorKey";
inline constexpr const char* kOVKURLStringErrorKey = "kOVKURLStringErrorKey";
inline constexpr const char* kOVKUserNotificationErrorCodeKey = "kOVKUserNotificationErrorCodeKey";

// Managed (EDU) profile configuration keys.
inline constexpr const char* kOVKEDU = "kOVKEDU";
inline constexpr const char* kOVKEDUGroupBeaconIDKey = "kOVKEDUGroupBeaconIDKey";
inline constexpr const char* kOVKEDUGroupDescriptionKey = "kOVKEDUGroupDescriptionKey";
inline constexpr const char* kOVKEDUGroupLeaderIdentifiersKey = "kOVKEDUGroupLeaderIdentifiersKey";
inline constexpr const char* kOVKEDUGroupMemberIdentifiersKey = "kOVKEDUGroupMemberIdentifiersKey";
inline constexpr const char* kOVKEDUGroupNameKey = "kOVKEDUGroupNameKey";
inline constexpr const char* kOVKEDUGroupsKey = "kOVKEDUGroupsKey";
inline constexpr const char* kOVKEDUOrganizationUUIDKey = "kOVKEDUOrganizationUUIDKey";
inline constexpr const char* kOVKEDUPayloadCertificatePersistentIDKey = "kOVKEDUPayloadCertificatePersistentIDKey";
inline constexpr const char* kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey = "kOVKEDUPayloadLeaderCertificateAnchorPersistentIDKey";
inline constexpr const char* kOVKEDUResourcePayloadCertificatePersistentIDKey = "kOVKEDUResourcePayloadCertificatePersistentIDKey";
inline constexpr const char* kOVKEDUScreenObservationPermissionModificationAllowedKey = "kOVKEDUScreenObservationPermissionModificationAllowedKey";
inline constexpr const char* kOVKEDUSingleUserIdentifierKey = "kOVKEDUSingleUserIdentifierKey";
inline constexpr const char* kOVKEDUUserFamilyNameKey = "kOVKEDUUserFamilyNameKey";
inline constexpr const char* kOVKEDUUserFullScreenImageURLKey = "kOVKEDUUserFullScreenImageURLKey";
inline constexpr const char* kOVKEDUUserGivenNameKey = "kOVKEDUUserGivenNameKey";
inline constexpr const char* kOVKEDUUserIdentifierKey = "kOVKEDUUserIdentifierKey";
inline constexpr const char* kOVKEDUUserImageURLKey = "kOVKEDUUserImageURLKey";
inline constexpr const char* kOVKEDUUserNameKey = "kOVKEDUUserNameKey";
inline constexpr const char* kOVKEDUUserPasscodeType = "kOVKEDUUserPasscodeType";
inline constexpr const char* kOVKEDUUserPhoneticFamilyNameKey = "kOVKEDUUserPhoneticFamilyNameKey";
inline constexpr const char* kOVKEDUUserPhoneticGivenNameKey = "kOVKEDUUserPhoneticGivenNameKey";
inline constexpr const char* kOVKEDUUserQuorvinIDKey = "kOVKEDUUserQuorvinIDKey";
inline constexpr const char* kOVKEDUUsersKey = "kOVKEDUUsersKey";

// Ad-hoc configuration keys; the student keys also name the fields of a user dictionary.
inline constexpr const char* kOVKAdHocConfiguration = "kOVKAdHocConfiguration";
inline constexpr const char* kOVKAdHocConfigurationAutoAssistEnabledKey = "kOVKAdHocConfigurationAutoAssistEnabledKey";
inline constexpr const char* kOVKAdHocConfigurationAutoAssistModifiableKey = "kOVKAdHocConfigurationAutoAssistModifiableKey";
inline constexpr const char* kOVKAdHocConfigurationCloudSyncingEnabledKey = "kOVKAdHocConfigurationCloudSyncingEnabledKey";
inline constexpr const char* kOVKAdHocConfigurationCloudSyncingModifiableKey = "kOVKAdHocConfigurationCloudSyncingModifiableKey";
inline constexpr const char* kOVKAdHocConfigurationDefaultStudentInformationKey = "kOVKAdHocConfigurationDefaultStudentInformationKey";
inline constexpr const char* kOVKAdHocConfigurationEnabledKey = "kOVKAdHocConfigurationEnabledKey";
inline constexpr const char* kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey = "kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey";
inline constexpr const char* kOVKAdHocConfigurationRollingDeviceIdentitySetKey = "kOVKAdHocConfigurationRollingDeviceIdentitySetKey";
inline constexpr const char* kOVKAdHocConfigurationStagedStudentIdentityPersistentIDKey = "kOVKAdHocConfigurationStagedStudentIdentityPersistentIDKey";
inline constexpr const char* kOVKAdHocConfigurationStudentDisplayNameKey = "kOVKAdHocConfigurationStudentDisplayNameKey";
inline constexpr const char* kOVKAdHocConfigurationStudentFamilyNameKey = "kOVKAdHocConfigurationStudentFamilyNameKey";
inline constexpr const char* kOVKAdHocConfigurationStudentGivenNameKey = "kOVKAdHocConfigurationStudentGivenNameKey";
inline constexpr const char* kOVKAdHocConfigurationStudentIdentifierKey = "kOVKAdHocConfigurationStudentIdentifierKey";
inline constexpr const char* kOVKAdHocConfigurationStudentIdentityPersistentIDKey = "kOVKAdHocConfigurationStudentIdentityPersistentIDKey";
inline constexpr const char* kOVKAdHocConfigurationStudentImageDataKey = "kOVKAdHocConfigurationStudentImageDataKey";
inline constexpr const char* kOVKAdHocConfigurationStudentImageIdentifierKey = "kOVKAdHocConfigurationStudentImageIdentifierKey";
inline constexpr const char* kOVKAdHocConfigurationStudentImageURLKey = "kOVKAdHocConfigurationStudentImageURLKey";
inline constexpr const char* kOVKAdHocConfigurationStudentPhoneticFamilyNameKey = "kOVKAdHocConfigurationStudentPhoneticFamilyNameKey";
inline constexpr const char* kOVKAdHocConfigurationStudentPhoneticGivenNameKey = "kOVKAdHocConfigurationStudentPhoneticGivenNameKey";

inline constexpr const char* kOVKAdHocConfigurationStudentSourceCustom = "custom";  // a user source value

// Device property keys (OVKDevice and property pushes).
inline constexpr const char* OVKDeviceActiveStrevaRouteKey = "OVKDeviceActiveStrevaRouteKey";
inline constexpr const char* OVKDeviceAllOpenApplicationsKey = "OVKDeviceAllOpenApplicationsKey";
inline constexpr const char* OVKDeviceAppLockedKey = "OVKDeviceAppLockedKey";
inline constexpr const char* OVKDeviceAvailableBytesKey = "OVKDeviceAvailableBytesKey";
inline constexpr const char* OVKDeviceBatteryLevelKey = "OVKDeviceBatteryLevelKey";
inline constexpr const char* OVKDeviceBuildVersionKey = "OVKDeviceBuildVersionKey";
inline constexpr const char* OVKDeviceChargingStateKey = "OVKDeviceChargingStateKey";
inline constexpr const char* OVKDeviceDeviceOrientationKey = "OVKDeviceDeviceOrientationKey";
inline constexpr const char* OVKDeviceDisplayBackingScaleFactorKey = "OVKDeviceDisplayBackingScaleFactorKey";
inline constexpr const char* OVKDeviceDisplayHeightKey = "OVKDeviceDisplayHeightKey";
inline constexpr const char* OVKDeviceDisplayWidthKey = "OVKDeviceDisplayWidthKey";
inline constexpr const char* OVKDeviceDisplaysKey = "OVKDeviceDisplaysKey";
inline constexpr const char* OVKDeviceEphemeralMultiUserKey = "OVKDeviceEphemeralMultiUserKey";
inline constexpr const char* OVKDeviceIdentifierKey = "OVKDeviceIdentifierKey";
inline constexpr const char* OVKDeviceInstalledApplicationInfoKey = "OVKDeviceInstalledApplicationInfoKey";
inline constexpr const char* OVKDeviceInstructorImageIdentifierKey = "OVKDeviceInstructorImageIdentifierKey";
inline constexpr const char* OVKDeviceInterfaceOrientationKey = "OVKDeviceInterfaceOrientationKey";
inline constexpr const char* OVKDeviceLockStateKey = "OVKDeviceLockStateKey";
inline constexpr const char* OVKDeviceLoginStateKey = "OVKDeviceLoginStateKey";
inline constexpr const char* OVKDeviceManagementLockPasscodeKey = "OVKDeviceManagementLockPasscodeKey";
inline constexpr const char* OVKDeviceModelKey = "OVKDeviceModelKey";
inline constexpr const char* OVKDeviceMutedKey = "OVKDeviceMutedKey";
inline constexpr const char* OVKDeviceNameKey = "OVKDeviceNameKey";
inline constexpr const char* OVKDevicePasscodeEnabledKey = "OVKDevicePasscodeEnabledKey";
inline constexpr const char* OVKDevicePlatformKey = "OVKDevicePlatformKey";
inline constexpr const char* OVKDevicePrimaryOpenApplicationKey = "OVKDevicePrimaryOpenApplicationKey";
inline constexpr const char* OVKDeviceScreenStateKey = "OVKDeviceScreenStateKey";
inline constexpr const char* OVKDeviceSecondaryOpenApplicationKey = "OVKDeviceSecondaryOpenApplicationKey";
inline constexpr const char* OVKDeviceSerialNumberKey = "OVKDeviceSerialNumberKey";
inline constexpr const char* OVKDeviceStagedAdHocIdentityFingerprintKey = "OVKDeviceStagedAdHocIdentityFingerprintKey";
inline constexpr const char* OVKDeviceStudentImageIdentifierKey = "OVKDeviceStudentImageIdentifierKey";
inline constexpr const char* OVKDeviceSupervisedKey = "OVKDeviceSupervisedKey";
inline constexpr const char* OVKDeviceSystemNameKey = "OVKDeviceSystemNameKey";
inline constexpr const char* OVKDeviceSystemVersionKey = "OVKDeviceSystemVersionKey";
inline constexpr const char* OVKDeviceTrustedAnchorCertificateFingerprintsKey = "OVKDeviceTrustedAnchorCertificateFingerprintsKey";
inline constexpr const char* OVKDeviceTrustedExchangeIdentifierKey = "OVKDeviceTrustedExchangeIdentifierKey";
inline constexpr const char* OVKDeviceUseMeCardIfAvailableKey = "OVKDeviceUseMeCardIfAvailableKey";
inline constexpr const char* OVKDeviceUserDisplayNameKey = "OVKDeviceUserDisplayNameKey";
inline constexpr const char* OVKDeviceUserFamilyNameKey = "OVKDeviceUserFamilyNameKey";
inline constexpr const char* OVKDeviceUserGivenNameKey = "OVKDeviceUserGivenNameKey";
inline constexpr const char* OVKDeviceUserIdentifierKey = "OVKDeviceUserIdentifierKey";
inline constexpr const char* OVKDeviceUserImageURLKey = "OVKDeviceUserImageURLKey";
inline constexpr const char* OVKDeviceUserLocaleIdentifierKey = "OVKDeviceUserLocaleIdentifierKey";
inline constexpr const char* OVKDeviceUserPhoneticFamilyNameKey = "OVKDeviceUserPhoneticFamilyNameKey";
inline constexpr const char* OVKDeviceUserPhoneticGivenNameKey = "OVKDeviceUserPhoneticGivenNameKey";
inline constexpr const char* OVKDeviceUserRequestingUnenrollmentKey = "OVKDeviceUserRequestingUnenrollmentKey";
inline constexpr const char* OVKDeviceUserSourceKey = "OVKDeviceUserSourceKey";
inline constexpr const char* OVKDeviceVolumeKey = "OVKDeviceVolumeKey";

// Other state keys.
inline constexpr const char* OVKEventRecordingKey = "OVKEventRecordingKey";
inline constexpr const char* OVKIdleStateKey = "OVKIdleStateKey";

// Bundle identifiers, the keychain access group and restriction clients.
inline constexpr const char* OVKOrvelleBundleIdentifier = "com.quorvin.orvelle";
inline constexpr const char* OVKOrvelleKitBundleIdentifier = "com.quorvin.OrvelleKit";
inline constexpr const char* OVKDeckhallBundleIdentifier = "com.quorvin.deckhall";
inline constexpr const char* OVKScreenshotServiceBundleIdentifier = "com.quorvin.screenshotservicesservice";
inline constexpr const char* OVKOrvelleKeychainGroupIdentifier = "com.quorvin.orvelle.keychain";
inline constexpr const char* OVKPupilDaemonKeychainGroupIdentifier = "com.quorvin.pupild";
inline constexpr const char* OVKRestrictionClientIdentifier = "com.quorvin.orvelle.restrictions";
inline constexpr const char* OVKRestrictionClientAppLockIdentifier = "com.quorvin.orvelle.restrictions.applock";

// Intervals and counts.
inline constexpr double OVKDayInterval = 86400.0;
inline constexpr double OVKHalfYearInterval = 182.0 * 86400.0;
inline constexpr std::int64_t OVKOrvelleEnrollmentRecordMaxDaysBeforeCleanup = 30;

// Failure reasons of an invitation (OVKInviteToCourseReasonUserInfoKey).
enum OVKInviteToCourseFailureReason : std::int64_t {
    OVKInviteToCourseFailureReasonInvalidPin = 1,
    OVKInviteToCourseFailureReasonEnrollmentDenied = 2,
    OVKInviteToCourseFailureReasonInvalidConfiguration = 3,
    OVKInviteToCourseFailureReasonStudentNotSupported = 4,
};

// Class sessions: the beacon flag a browser reports for an idle session.
inline constexpr unsigned OVKClassSessionFlagIdle = 2;
