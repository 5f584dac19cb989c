#include "Users/UMUser.h"

#include "Foundation/VornRoot.h"

#include <algorithm>
#include <cctype>

namespace vorn {

bool UMUser::isAcceptableUsername(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == ':' || std::iscntrl(c)) return false;
    return VornRoot::isValidUserName(name);
}

Dictionary UMUser::toDictionary() const {
    Dictionary d{{"uid", std::int64_t(uid)}, {"name", name}, {"displayName", displayName}, {"isLoginUser", isLoginUser}};
    auto setText = [&d](const char* key, const std::string& value) {
        if (!value.empty()) d.set(key, value);
    };
    setText("givenName", givenName);
    setText("familyName", familyName);
    setText("photoURL", photoURL);
    setText("alternateIdentifier", alternateIdentifier);
    setText("auxiliaryString", auxiliaryString);
    if (hasManagedCredentials) d.set("hasManagedCredentials", true);
    if (lastRemoteAuthDate) d.set("lastRemoteAuthDate", *lastRemoteAuthDate);
    if (lastLoginDate) d.set("lastLoginDate", *lastLoginDate);
    if (dataQuota) d.set("dataQuota", dataQuota);
    if (dataUsed) d.set("dataUsed", dataUsed);
    if (isAuditor) d.set("isAuditor", true);
    if (isDisabled) d.set("isDisabled", true);
    if (passcodeType) d.set("passcodeType", passcodeType);
    if (!languages.empty()) {
        Array list;
        for (const auto& language : languages) list.push_back(language);
        d.set("languages", list);
    }
    if (isTransient) d.set("isTransient", true);
    if (passcodeLockGracePeriod) d.set("passcodeLockGracePeriod", std::int64_t(passcodeLockGracePeriod));
    return d;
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
    user.givenName = d.string("givenName").value_or("");
    user.familyName = d.string("familyName").value_or("");
    user.photoURL = d.string("photoURL").value_or("");
    user.alternateIdentifier = d.string("alternateIdentifier").value_or("");
    user.auxiliaryString = d.string("auxiliaryString").value_or("");
    user.hasManagedCredentials = d.boolValue("hasManagedCredentials");
    user.lastRemoteAuthDate = d.date("lastRemoteAuthDate");
    user.lastLoginDate = d.date("lastLoginDate");
    user.dataQuota = d.integer("dataQuota");
    user.dataUsed = d.integer("dataUsed");
    user.isAuditor = d.boolValue("isAuditor");
    user.isDisabled = d.boolValue("isDisabled");
    user.passcodeType = d.integer("passcodeType");
    if (auto list = d.array("languages"))
        for (const auto& language : *list)
            if (auto text = language.asString()) user.languages.push_back(*text);
    user.isTransient = d.boolValue("isTransient");
    user.passcodeLockGracePeriod = static_cast<std::uint64_t>(std::max<std::int64_t>(0, d.integer("passcodeLockGracePeriod")));
    return user;
}

}  // namespace vorn
