#include "Foundation/CurrentUser.h"

#include "Foundation/VornRoot.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vorn {

std::string currentUserName() {
    if (const char* user = std::getenv("VORN_USER"); user && VornRoot::isValidUserName(user)) return user;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && VornRoot::isValidUserName(pw->pw_name)) return pw->pw_name;
    return "mobile";
}

}  // namespace vorn
