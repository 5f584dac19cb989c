// Errors of the class framework (OVKErrorDomain) and of the device-management
// requests (RKMErrorDomain). Codes are the numbers callers document; the
// user-info keys are in OVKConstants.h.
//
//   return OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidParameter,
//                                      {{kOVKInvalidParameterErrorKey, "request.courseIdentifier"}});
//   if (error.is(OVKErrorDomain, OVKErrorCodeUntrustedClassSession)) ...
#pragma once

#include "OrvelleKit/OVKConstants.h"

#include "Foundation/Error.h"

#include <cstdint>
#include <string>

inline constexpr const char* OVKErrorDomain = "OVKErrorDomain";
inline constexpr const char* RKMErrorDomain = "RKMErrorDomain";

// The codes the framework itself produces; every other code is the caller's number.
enum OVKErrorCode : std::int64_t {
    OVKErrorCodeInvalidParameter = 2,
    OVKErrorCodeClassSessionRemoved = 6,
    OVKErrorCodeNotFound = 12,
    OVKErrorCodeInvalidSessionIdentifier = 14,
    OVKErrorCodeKeychain = 20,            // an item could not be made, stored, found or removed
    OVKErrorCodeInternetDateUnavailable = 35,
    OVKErrorCodeUntrustedClassSession = 202,  // the instructor's certificate is not trusted by the anchors
    OVKErrorCodeClassSessionUnreachable = 300,
};

vorn::Error OVKErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo = {});
vorn::Error RKMErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo = {});
// OrvelleKit error 2 with {kOVKInvalidParameterErrorKey: keyPath}.
vorn::Error OVKInvalidParameterError(const std::string& keyPath);
