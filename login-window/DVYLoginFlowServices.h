// What the login flow asks of the platform: the account-authentication
// service, the secure-backup stash, the multi-user manager, pupild, the
// preferences system and the window. DVYLoginFlowServices_Vorn is the
// device's; tests give fakes. Completions may run on any thread.
#pragma once

#include "Accounts/AccountAuthentication.h"
#include "DVYNavigationViewControllerProtocol.h"
#include "Foundation/Date.h"
#include "Foundation/Error.h"
#include "Foundation/SecretData.h"
#include "Foundation/Value.h"
#include "Users/UMUser.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What in-app authentication is asked for (the rest of the context is fixed:
// name not editable, no account creation or recovery, short-lived token,
// configuration information and ephemeral use requested).
struct DVYInAppAuthenticationRequest {
    std::string username;
    const vorn::SecretData* password = nullptr;  // valid during the call only
    std::string alternateAccountIdentifier;
};

class DVYLoginFlowServices {
public:
    using ErrorCompletion = std::function<void(std::optional<vorn::Error>)>;
    virtual ~DVYLoginFlowServices() = default;

    // Account authentication. The secondary-interface callbacks report that
    // the service shows (and stops showing) its own interface.
    virtual void fetchAuthMode(const std::string& username, std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) = 0;
    struct SecondaryInterface {
        std::function<void()> willBegin, didEnd;
    };
    virtual void authenticate(const DVYInAppAuthenticationRequest& request, SecondaryInterface secondary,
                              std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) = 0;
    virtual void stashRecoveryData(const std::string& username, const vorn::Dictionary& info, ErrorCompletion completion) = 0;

    // The multi-user manager.
    virtual std::optional<vorn::UMUser> currentUser() = 0;
    virtual std::optional<vorn::UMUser> userForUsername(const std::string& username) = 0;
    virtual double passcodeBackOffInterval(const std::string& username) = 0;  // 0: none
    virtual void commitChanges(const vorn::UMUser& user) = 0;
    virtual void createUser(const vorn::UMUser& user, const vorn::SecretData* passcode,
                            std::function<void(vorn::Expected<vorn::UMUser>)> completion) = 0;
    virtual void loadUser(const vorn::UMUser& user, const vorn::SecretData* passcode, ErrorCompletion completion) = 0;
    virtual void deleteUser(const vorn::UMUser& user, ErrorCompletion completion) = 0;
    virtual void disableUser(const vorn::UMUser& user) = 0;
    virtual void switchToUser(bool direct, const vorn::UMUser& user, const vorn::SecretData* passcode, vorn::Dictionary context,
                              vorn::Dictionary preferences, ErrorCompletion completion) = 0;
    virtual void switchToLoginUserWithError(const vorn::Error& error) = 0;
    virtual std::optional<vorn::UMUser> findLeastRecentlyUsedCleanUser() = 0;
    virtual std::int64_t maxNumberOfUsers() = 0;
    virtual std::int64_t userCount() = 0;

    // The device.
    virtual vorn::Date now() = 0;
    virtual bool isInternetReachable() = 0;
    virtual bool isInternalBuild() = 0;
    virtual std::optional<vorn::Value> defaultsValue(const std::string& key) = 0;  // the window's defaults
    virtual std::uint64_t passcodeLockGracePeriod() = 0;
    virtual std::optional<std::vector<std::string>> loginUserLanguages() = 0;
    virtual std::string currentLocaleIdentifier() = 0;
    virtual std::string localizedString(const std::string& key) = 0;
    virtual std::optional<std::string> localizedModelName() = 0;
    virtual void setAllApplicationsProgress(bool on) = 0;
    virtual void tracePoint(int code) = 0;
    virtual void setActiveStudentIdentifier(std::optional<std::string> identifier, ErrorCompletion completion) = 0;
    // Writes another user's preferences, inside that user's folder only.
    virtual void savePreferences(const vorn::Dictionary& preferences, const vorn::UMUser& user) = 0;
    virtual void setUserInteractionHeld(bool held) = 0;  // the "User Login" reason
    virtual void delayForRegression(double seconds) = 0;
    // The getting-ready screen for a user switch (the window's own screen).
    virtual DVYScreen makeGettingReadyScreen(const vorn::UMUser& user, bool isTemporarySession) = 0;
};
