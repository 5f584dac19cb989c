// A user of a shared device as the multi-user manager knows it.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class UMUser {
public:
    std::uint32_t uid = 0;
    std::string name;         // the account name; also names <root>/users/<name>
    std::string displayName;
    bool isLoginUser = false;  // the login window's own user

    std::string description() const { return "<UMUser " + std::to_string(uid) + " " + name + ">"; }
    Dictionary toDictionary() const;
    static std::optional<UMUser> fromDictionary(const Dictionary& d);

    friend bool operator==(const UMUser&, const UMUser&) = default;
};

}  // namespace vorn
