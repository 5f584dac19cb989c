// The login flow's platform on the device: the multi-user manager
// (usermanagerd), pupild, the home-screen services, the window's defaults and
// another user's preferences under <root>/users/<name>/, and the account
// server that lobbyd hosts (platform/Accounts); without it the account calls
// answer "no network" (-7029), as for an unreachable server.
#pragma once

#include "DVYLoginFlowServices.h"

class DVYLoginFlowServices_Vorn final : public DVYLoginFlowServices {
public:
    void fetchAuthMode(const std::string& username, std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) override;
    void authenticate(const DVYInAppAuthenticationRequest& request, SecondaryInterface secondary,
                      std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) override;
    void stashRecoveryData(const std::string& username, const vorn::Dictionary& info, ErrorCompletion completion) override;
    std::optional<vorn::UMUser> currentUser() override;
    std::optional<vorn::UMUser> userForUsername(const std::string& username) override;
    double passcodeBackOffInterval(const std::string& username) override;
    void commitChanges(const vorn::UMUser& user) override;
    void createUser(const vorn::UMUser& user, const vorn::SecretData* passcode,
                    std::function<void(vorn::Expected<vorn::UMUser>)> completion) override;
    void loadUser(const vorn::UMUser& user, const vorn::SecretData* passcode, ErrorCompletion completion) override;
    void deleteUser(const vorn::UMUser& user, ErrorCompletion completion) override;
    void disableUser(const vorn::UMUser& user) override;
    void switchToUser(bool direct, const vorn::UMUser& user, const vorn::SecretData* passcode, vorn::Dictionary context,
                      vorn::Dictionary preferences, ErrorCompletion completion) override;
    void switchToLoginUserWithError(const vorn::Error& error) override;
    std::optional<vorn::UMUser> findLeastRecentlyUsedCleanUser() override;
    std::int64_t maxNumberOfUsers() override;
    std::int64_t userCount() override;
    vorn::Date now() override;
    bool isInternetReachable() override;
    bool isInternalBuild() override;
    std::optional<vorn::Value> defaultsValue(const std::string& key) override;
    std::uint64_t passcodeLockGracePeriod() override;
    std::optional<std::vector<std::string>> loginUserLanguages() override;
    std::string currentLocaleIdentifier() override;
    std::string localizedString(const std::string& key) override;
    std::optional<std::string> localizedModelName() override;
    void setAllApplicationsProgress(bool on) override;
    void tracePoint(int code) override;
    void setActiveStudentIdentifier(std::optional<std::string> identifier, ErrorCompletion completion) override;
    void savePreferences(const vorn::Dictionary& preferences, const vorn::UMUser& user) override;
    void setUserInteractionHeld(bool held) override;
    void delayForRegression(double seconds) override;
    DVYScreen makeGettingReadyScreen(const vorn::UMUser& user, bool isTemporarySession) override;

    // The window sets how its getting-ready screen is made.
    static void setGettingReadyScreenFactory(std::function<DVYScreen(const vorn::UMUser&, bool)> factory);
};
