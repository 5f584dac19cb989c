#include "Lobby/LYUser.h"

#include "Users/UMUser.h"

#include <mutex>

namespace {

std::mutex& phoneticMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::string>& phoneticLocale() {
    static std::optional<std::string> locale;
    return locale;
}

}  // namespace

vorn::Dictionary LYUser::dictionary() const {
    vorn::Dictionary d;
    d.set("username", username());
    d.set("identifier", identifier());
    d.set("displayName", displayName());
    d.set("givenName", givenName());
    d.set("familyName", familyName());
    if (!mediumImageURL().empty()) d.set("mediumImageURL", mediumImageURL());
    if (!localMediumImageURL().empty()) d.set("localMediumImageURL", localMediumImageURL());
    d.set("retryCount", retryCount());
    d.set("passwordType", passwordType());
    d.set("passcodeType", passcodeType());
    if (lastLoginDate()) d.set("lastLoginDate", *lastLoginDate());
    if (lastRemoteAuthDate()) d.set("lastRemoteAuthDate", *lastRemoteAuthDate());
    d.set("hasManagedCredentials", hasManagedCredentials());
    d.set("isAuditor", isAuditor());
    d.set("isDisabled", isDisabled());
    d.set("dataQuota", dataQuota());
    d.set("dataUsed", dataUsed());
    d.set("hasDataToSync", hasDataToSync());
    if (errorCausingLogout()) d.set("errorCausingLogout", *errorCausingLogout());
    return d;
}

std::shared_ptr<LYUser> LYUser::userFromDictionary(const vorn::Dictionary& d) {
    auto user = make();
    user->setUsername(d.string("username").value_or(""));
    user->setIdentifier(d.string("identifier").value_or(""));
    if (user->username().empty() && user->identifier().empty()) return nullptr;
    user->setDisplayName(d.string("displayName").value_or(""));
    user->setGivenName(d.string("givenName").value_or(""));
    user->setFamilyName(d.string("familyName").value_or(""));
    user->setMediumImageURL(d.string("mediumImageURL").value_or(""));
    user->setLocalMediumImageURL(d.string("localMediumImageURL").value_or(""));
    user->setRetryCount(d.integer("retryCount"));
    user->setPasswordType(d.integer("passwordType"));
    user->setPasscodeType(d.integer("passcodeType"));
    user->setLastLoginDate(d.date("lastLoginDate"));
    user->setLastRemoteAuthDate(d.date("lastRemoteAuthDate"));
    user->setHasManagedCredentials(d.boolValue("hasManagedCredentials"));
    user->setIsAuditor(d.boolValue("isAuditor"));
    user->setIsDisabled(d.boolValue("isDisabled"));
    user->setDataQuota(d.integer("dataQuota"));
    user->setDataUsed(d.integer("dataUsed"));
    user->setHasDataToSync(d.boolValue("hasDataToSync"));
    if (auto e = d.dictionary("errorCausingLogout")) user->setErrorCausingLogout(*e);
    return user;
}

std::shared_ptr<LYUser> LYUser::userFromPlatformUser(const vorn::UMUser& platformUser) {
    auto user = make();
    user->updateFromPlatformUser(platformUser);
    return user;
}

void LYUser::updateFromPlatformUser(const vorn::UMUser& u) {
    auto copyIfDifferent = [](auto& field, const auto& value) {
        if (!(field == value)) field = value;
    };
    copyIfDifferent(username_, u.name);
    if (identifier_.empty() && !u.alternateIdentifier.empty()) identifier_ = u.alternateIdentifier;
    copyIfDifferent(displayName_, u.displayName);
    copyIfDifferent(givenName_, u.givenName);
    copyIfDifferent(familyName_, u.familyName);
    if (!u.photoURL.empty()) copyIfDifferent(localMediumImageURL_, u.photoURL);
    copyIfDifferent(hasManagedCredentials_, u.hasManagedCredentials);
    copyIfDifferent(isAuditor_, u.isAuditor);
    copyIfDifferent(isDisabled_, u.isDisabled);
    copyIfDifferent(dataQuota_, u.dataQuota);
    copyIfDifferent(dataUsed_, u.dataUsed);
    copyIfDifferent(lastLoginDate_, u.lastLoginDate);
    copyIfDifferent(lastRemoteAuthDate_, u.lastRemoteAuthDate);
}

std::string LYUser::fullNameWithFamilyName(const std::string& familyName, const std::string& givenName) {
    bool familyFirst = false;
    if (auto locale = autogeneratesPhoneticNameLocale()) familyFirst = locale->starts_with("ja");
    const std::string& first = familyFirst ? familyName : givenName;
    const std::string& second = familyFirst ? givenName : familyName;
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + " " + second;
}

void LYUser::setAutogeneratesPhoneticNameWithLocale(const std::string& localeIdentifier) {
    std::lock_guard lock(phoneticMutex());
    phoneticLocale() = localeIdentifier;
}

std::optional<std::string> LYUser::autogeneratesPhoneticNameLocale() {
    std::lock_guard lock(phoneticMutex());
    return phoneticLocale();
}
