// Errors of the task-session framework: domain QNDErrorDomain, the codes its
// callers rely on, and the user-info keys that name what went wrong.
//
//   return QNDErrorWithCodeAndUserInfo(QNDErrorCodeInvalidParameter,
//                                      {{kQNDInvalidParameterErrorKey, "request.courseIdentifier"}});
//   if (error.is(QNDErrorDomain, QNDErrorCodeCancelled)) ...   // never shown to the user
#pragma once

#include "Foundation/Error.h"

#include <cstdint>

inline constexpr const char* QNDErrorDomain = "QNDErrorDomain";

enum QNDErrorCode : std::int64_t {
    QNDErrorCodeNotApplied = 1,
    QNDErrorCodeInvalidParameter = 2,  // kQNDInvalidParameterErrorKey names the field
    QNDErrorCodeSessionInvalidated = 4,
    QNDErrorCodeConnectionLost = 5,     // transport went away; the session may reconnect
    QNDErrorCodeMessageInvalid = 6,     // malformed, truncated or oversized message from a peer
    QNDErrorCodePeerNotTrusted = 7,     // the remote peer's certificate was refused
    QNDErrorCodeNoOperation = 403,     // "kQNDErrorRequestNameKey" names the request class
    QNDErrorCodeCancelled = 404,
    QNDErrorCodeInterrupted = 503,     // the peer ended the session; it will not come back
};

inline constexpr const char* kQNDInvalidParameterErrorKey = "kQNDInvalidParameterErrorKey";
inline constexpr const char* kQNDErrorRequestNameKey = "kQNDErrorRequestNameKey";

vorn::Error QNDErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo = {});
// Error 2 with {kQNDInvalidParameterErrorKey: keyPath}.
vorn::Error QNDInvalidParameterError(const std::string& keyPath);
