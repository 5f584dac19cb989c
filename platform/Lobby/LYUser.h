// A user as the login service and the login window know it: a student or an
// instructor of the class configuration, or a device user of the multi-user
// manager (one type for both kinds).
//
//   auto user = LYUser::userFromDictionary(d);      // nullptr when d is no user
//   user->setDisplayName("Ada Lovelace");
//   Dictionary wire = user->dictionary();           // what crosses KIP
//
// A plain value behind a shared pointer; not thread-safe for writes (the
// login window changes a user on one queue at a time).
#pragma once

#include "Foundation/Value.h"
#include "OrvelleKit/OVKCodingFields.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorn {
class UMUser;
}

class LYUser final : public vorn::Coding {
public:
    OVK_CODING_FIELDS(LYUser,
        (std::string, username, setUsername),
        (std::string, identifier, setIdentifier),
        (std::string, displayName, setDisplayName),
        (std::string, givenName, setGivenName),
        (std::string, familyName, setFamilyName),
        (std::string, mediumImageURL, setMediumImageURL),
        (std::string, localMediumImageURL, setLocalMediumImageURL),
        (std::int64_t, retryCount, setRetryCount),
        (vorn::Data, photo, setPhoto),
        (std::int64_t, passwordType, setPasswordType),
        (std::int64_t, passcodeType, setPasscodeType),
        (std::optional<vorn::Date>, lastLoginDate, setLastLoginDate),
        (std::optional<vorn::Date>, lastRemoteAuthDate, setLastRemoteAuthDate),
        (bool, hasManagedCredentials, setHasManagedCredentials),
        (bool, isAuditor, setIsAuditor),
        (bool, isDisabled, setIsDisabled),
        (std::int64_t, dataQuota, setDataQuota),
        (std::int64_t, dataUsed, setDataUsed),
        (bool, hasDataToSync, setHasDataToSync),
        (std::optional<vorn::Dictionary>, errorCausingLogout, setErrorCausingLogout),
        (vorn::Dictionary, namingSimilarityInfoByClassID, setNamingSimilarityInfoByClassID))

    static std::shared_ptr<LYUser> make() { return std::make_shared<LYUser>(); }

    // The dictionary form (keys are the field names); wrong-typed fields read as absent.
    vorn::Dictionary dictionary() const;
    static std::shared_ptr<LYUser> userFromDictionary(const vorn::Dictionary& d);

    // From a device user of the multi-user manager, and back: copies into this
    // user only the manager's properties that differ.
    static std::shared_ptr<LYUser> userFromPlatformUser(const vorn::UMUser& user);
    void updateFromPlatformUser(const vorn::UMUser& user);

    // "given family", or family first where the locale names people that way.
    static std::string fullNameWithFamilyName(const std::string& familyName, const std::string& givenName);
    static void setAutogeneratesPhoneticNameWithLocale(const std::string& localeIdentifier);
    static std::optional<std::string> autogeneratesPhoneticNameLocale();

    std::string description() const { return "<LYUser " + identifier() + ">"; }
};

using LYUserArray = std::vector<std::shared_ptr<LYUser>>;
