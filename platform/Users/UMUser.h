// A user of a shared device as the multi-user manager knows it. A plain
// record; changes reach the manager through UMUserManager::commitChanges.
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class UMUser {
public:
    UMUser() = default;
    UMUser(std::uint32_t uid, std::string name, std::string displayName, bool isLoginUser = false)
        : uid(uid), name(std::move(name)), displayName(std::move(displayName)), isLoginUser(isLoginUser) {}

    std::uint32_t uid = 0;
    std::string name;         // the account name; also names <root>/users/<name>
    std::string displayName;
    bool isLoginUser = false;  // the login window's own user
    std::string givenName;
    std::string familyName;
    std::string photoURL;
    std::string alternateIdentifier;  // the roster's identifier of a student
    bool hasManagedCredentials = false;
    std::optional<Date> lastRemoteAuthDate;
    std::optional<Date> lastLoginDate;
    std::int64_t dataQuota = 0;
    std::int64_t dataUsed = 0;
    bool isAuditor = false;
    bool isDisabled = false;
    std::string auxiliaryString;  // the login user keeps its locale identifier here
    // 0 four digits, 1 six digits, 2 other digits only, 3 not only digits.
    std::int64_t passcodeType = 0;
    std::vector<std::string> languages;  // preferred languages, most preferred first
    bool isTransient = false;            // a guest session's user, gone after logout
    std::uint64_t passcodeLockGracePeriod = 0;  // seconds
    // Seconds still to wait before the manager checks this user's passcode
    // again (0: none). Read from the manager's back-off state, never stored
    // with the user.
    double passcodeBackOffInterval = 0;

    const std::string& username() const { return name; }
    std::string description() const { return "<UMUser " + std::to_string(uid) + " " + name + ">"; }
    Dictionary toDictionary() const;
    static std::optional<UMUser> fromDictionary(const Dictionary& d);
    // A name the manager takes: no '/', ':', control characters, "." or "..",
    // and one the root can use as a folder name.
    static bool isAcceptableUsername(std::string_view name);

    friend bool operator==(const UMUser&, const UMUser&) = default;
};

}  // namespace vorn
