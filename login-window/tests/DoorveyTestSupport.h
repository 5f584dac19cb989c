// Shared pieces of the login window's tests: a fresh root, a roster profile
// as pupild hands it out, and a recording navigation host.
#pragma once

#include "DVYHeadlessNavigationHost.h"
#include "Foundation/Value.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"

#include <filesystem>
#include <string>

namespace dvytest {

struct TemporaryRoot {
    std::string path;
    TemporaryRoot() {
        char pattern[] = "/tmp/doorvey-test-XXXXXX";
        path = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(path);
    }
    ~TemporaryRoot() {
        vorn::VornRoot::setPath({});
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

inline vorn::Dictionary user(const std::string& id, const std::string& username, const std::string& name) {
    return vorn::Dictionary{{kOVKEDUUserIdentifierKey, id}, {kOVKEDUUserQuorvinIDKey, username}, {kOVKEDUUserNameKey, name}};
}

// Class 1 ("Biology") holds s1 and s2, taught by t1; class 2 ("Art") holds s2.
inline vorn::Dictionary rosterProfile(const std::string& school = "Hill School") {
    vorn::Array users{user("s1", "ada", "Ada Lovelace"), user("s2", "alan", "Alan Turing"), user("t1", "grace", "Grace Hopper")};
    vorn::Array groups{
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 1}, {kOVKEDUGroupNameKey, "Biology"}, {"LYClassGroupNameKey", "Science"},
                         {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1", "s2"}}, {kOVKEDUGroupLeaderIdentifiersKey, vorn::Array{"t1"}}},
        vorn::Dictionary{{kOVKEDUGroupBeaconIDKey, 2}, {kOVKEDUGroupNameKey, "Art"},
                         {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s2"}}},
    };
    return vorn::Dictionary{{kOVKEDUOrganizationUUIDKey, "6A1B1A7E-0000-4000-8000-000000000001"},
                            {kOVKEDUUsersKey, users},
                            {kOVKEDUGroupsKey, groups},
                            {"LYSchoolNameKey", school}};
}

}  // namespace dvytest
