// Errors of the class framework (OVKErrorDomain) and of the device-management
// requests (RKMErrorDomain). Codes are the numbers callers document; the
// user-info keys are in OVKConstants.h.
//
//   return OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidParameter,
//                                      {{kOVKInvalidParameterErrorKey, "request.courseIdentifier"}});
//   if (error.is(OVKErrorDomain, OVKErrorCodeUnrecognized)) ...
#pragma once

#include "OrvelleKit/OVKConstants.h"

#include "Foundation/Error.h"

#include <cstdint>
#include <string>

inline constexpr const char* OVKErrorDomain = "OVKErrorDomain";
inline constexpr const char* RKMErrorDomain = "RKMErrorDomain";

// Every OrvelleKit error code the framework and its clients produce, one name each.
enum OVKErrorCode : std::int64_t {
    OVKErrorCodeInvalidParameter = 2,      // {kOVKInvalidParameterErrorKey: "request" or the field's key path}
    OVKErrorCodeAppLaunchFailed = 3,       // the launch service kept refusing (Tetherlock) after the last retry
    OVKErrorCodeClassSessionRemoved = 6,
    OVKErrorCodeConfigurationNotWritten = 7,  // a profile, ad-hoc configuration or record table could not be stored
    OVKErrorCodeNoClientCredential = 8,     // no identity to authenticate a download with
    OVKErrorCodeUserNotificationNotCreated = 9,        // {kOVKUserNotificationErrorCodeKey: the alert service's error number}
    OVKErrorCodeUserNotificationSourceNotCreated = 10, // the alert's response source could not be made
    OVKErrorCodeInvalidCertificate = 11,    // certificate bytes that do not parse
    OVKErrorCodeNotFound = 12,              // {kOVKItemNameErrorKey: what was looked for}
    OVKErrorCodeNoHandlingApp = 13,         // {kOVKURLStringErrorKey: the URL}: no app opens it
    OVKErrorCodeInvalidSessionIdentifier = 14,
    OVKErrorCodeSessionNotConnected = 15,   // {kOVKSessionIdentifierStringErrorKey: the session}: no connected session has it
    OVKErrorCodeNoEnrollmentRecord = 16,    // the session names no course of this device
    OVKErrorCodeKeychain = 20,              // an item could not be made, stored, found or removed
    OVKErrorCodeNarrixRunning = 21,         // volume and mute are left to the student while the screen reader is on
    OVKErrorCodeIdentityNotMade = 27,       // the keychain made no identity
    OVKErrorCodeNoIdentity = 17,            // no client identity (or no anchors) for the course
    OVKErrorCodePartialFailure = 29,        // {"OVKPartialErrorsByItemIdentifier": {identifier: error}}
    OVKErrorCodeInternetDateUnavailable = 35,
    OVKErrorCodeNoQuorvinIDs = 35,          // a school-roster course whose teachers have no messaging account
    OVKErrorCodeNoStudentDisplayName = 104, // the student has no display name to join a course with; an assigned user without name or account ID
    OVKErrorCodeTrustedUserNotFound = 104,  // no trusted user of the roster course has the messaging account
    OVKErrorCodeUserNotStored = 105,        // the configuration manager kept no user (none, a profile user, or not at the login window)
    OVKErrorCodeNoLoggedInUser = 106,       // the request needs a logged-in user
    OVKErrorCodeFeatureRestricted = 108,    // the feature is restricted on this device
    OVKErrorCodeAskFailed = 109,            // asking the student failed (underlying error, when known)
    OVKErrorCodeFeatureNotAllowed = 110,    // the student does not allow the feature
    OVKErrorCodeFeatureNotModifiable = 111, // {kOVKFeatureErrorKey: the feature}
    OVKErrorCodeUnsupported = 112,          // what this device or course cannot do
    OVKErrorCodeFilesDeclined = 113,
    OVKErrorCodeResourceTooLarge = 114,     // {kOVKURLStringErrorKey: the URL}: a download past its size limit        // the student declined (or dismissed) the files offered
    OVKErrorCodeMediaCommandRefused = 119,  // the media remote refused the command (nothing plays)
    OVKErrorCodeAlreadyEnrolledAndConnected = 201,  // an invitation into a course the device is in and connected to
    // An instructor whose certificate the course's anchors do not trust, or an
    // identifier without a stored record.
    OVKErrorCodeUnrecognized = 202,
    OVKErrorCodeClassSessionUnreachable = 300,
    OVKErrorCodeRouteOutOfRange = 300,      // the Streva receiver is out of range
    OVKErrorCodeTimedOut = 301,             // {kOVKItemNameErrorKey: the account}: no answer in time
};

vorn::Error OVKErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo = {});
vorn::Error RKMErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo = {});
// OrvelleKit error 2 with {kOVKInvalidParameterErrorKey: keyPath}.
vorn::Error OVKInvalidParameterError(const std::string& keyPath);
