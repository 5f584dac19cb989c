// Errors of the login service (LYErrorDomain).
//
//   completion(LYError::errorWithCode(LYErrorCodeClassNotFound));
#pragma once

#include "Foundation/Error.h"

inline constexpr const char* LYErrorDomain = "LYErrorDomain";
// User-info key: seconds the user must wait after a passcode back-off.
inline constexpr const char* LYErrorPasscodeBackOffInterval = "LYErrorPasscodeBackOffInterval";

// A named class, or a configuration to save, is missing (or the call's
// arguments are not what the protocol says).
inline constexpr std::int64_t LYErrorCodeClassNotFound = 6;
// A named student is not in the roster (or no student was named where one is needed).
inline constexpr std::int64_t LYErrorCodeStudentNotFound = 7;
// The login window has not checked in with the login service.
inline constexpr std::int64_t LYErrorCodeNoLoginWindow = 8;

class LYError {
public:
    static vorn::Error errorWithCode(std::int64_t code);
    static vorn::Error errorWithCode(std::int64_t code, vorn::Dictionary userInfo);
};
