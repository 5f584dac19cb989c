#include "Users/UMUser.h"

#include "Foundation/VornRoot.h"

namespace vorn {

Dictionary UMUser::toDictionary() const {
    return Dictionary{{"uid", std::int64_t(uid)}, {"name", name}, {"displayName", displayName}, {"isLoginUser", isLoginUser}};
}

std::optional<UMUser> UMUser::fromDictionary(const Dictionary& d) {
    auto uid = d.number("uid");
    auto name = d.string("name");
    if (!uid || *uid < 0 || *uid > 0xFFFFFFFFll || !name || !VornRoot::isValidUserName(*name)) return std::nullopt;
    UMUser user;
    user.uid = static_cast<std::uint32_t>(*uid);
    user.name = *name;
    user.displayName = d.string("displayName").value_or(*name);
    user.isLoginUser = d.boolValue("isLoginUser");
    return user;
}

}  // namespace vorn
