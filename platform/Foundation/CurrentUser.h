// The user whose folders this process uses: $VORN_USER when it is a valid
// user name, else the login name, else "mobile".
#pragma once

#include <string>

namespace vorn {
std::string currentUserName();
}  // namespace vorn
