// Errors of the mail library: its domains, codes and the title key that the
// mail UI shows above the description.
#pragma once

#include "Foundation/Error.h"

#include <string>

namespace vorn {

inline constexpr const char* PVMessageErrorDomain = "PVMessageErrorDomain";
inline constexpr const char* PVEmailErrorDomain = "PVEmailErrorDomain";
inline constexpr const char* PVErrorTitleKey = "PVErrorTitle";
inline constexpr const char* PVErrorAccountKey = "account";

inline constexpr std::int64_t PVMessageErrorCannotSend = 1030;
inline constexpr std::int64_t PVMessageErrorInactiveAccount = 1051;

class PVError {
public:
    // An error with a description and a title (either may be empty) and extra user info.
    static Error make(std::string domain, std::int64_t code, const std::string& description,
                      const std::string& title, Dictionary userInfo = {});
};

}  // namespace vorn
