#include "DVYLoginFlowServices_Vorn.h"

#include "DVYReachability.h"

#include "Accounts/AccountAuthenticationClient.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYReachability.h"
#include "DVYUIUpdateSupport.h"
#include "Deckhall/DKHomeScreenServices.h"
#include "Foundation/LocalizedStrings.h"
#include "Foundation/UserDefaults.h"
#include "Kernel/KernelTrace.h"
#include "Lobby/LYPlatformSupport.h"
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKPupilDaemonProxy.h"
#include "Users/UMUserManager.h"

#include <mutex>
#include <thread>

namespace {
constexpr const char* kUserLoginReason = "User Login";
constexpr const char* kGlobalPreferencesDomain = ".GlobalPreferences";

std::shared_ptr<vorn::UMUserManager> manager() { return vorn::UMUserManager::sharedManager(); }

std::mutex& factoryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<DVYScreen(const vorn::UMUser&, bool)>& factory() {
    static std::function<DVYScreen(const vorn::UMUser&, bool)> f;
    return f;
}
}  // namespace

void DVYLoginFlowServices_Vorn::fetchAuthMode(const std::string& username,
                                              std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) {
    vorn::AccountAuthenticationClient::fetchAuthMode(username, std::move(reply));
}

void DVYLoginFlowServices_Vorn::authenticate(const DVYInAppAuthenticationRequest& request, SecondaryInterface secondary,
                                             std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) {
    vorn::AccountAuthenticationClient::authenticate(request.username, request.password, {secondary.willBegin, secondary.didEnd},
                                                    std::move(reply));
}

void DVYLoginFlowServices_Vorn::stashRecoveryData(const std::string& username, const vorn::Dictionary& info, ErrorCompletion completion) {
    vorn::AccountAuthenticationClient::stashRecoveryData(username, info, std::move(completion));
}

std::optional<vorn::UMUser> DVYLoginFlowServices_Vorn::currentUser() {
    auto user = manager()->currentUser();
    return user ? std::optional<vorn::UMUser>(*user) : std::nullopt;
}

std::optional<vorn::UMUser> DVYLoginFlowServices_Vorn::userForUsername(const std::string& username) {
    return manager()->userForUsername(username);
}

double DVYLoginFlowServices_Vorn::passcodeBackOffInterval(const std::string& username) {
    auto user = manager()->userForUsername(username);
    return user ? user->passcodeBackOffInterval : 0;
}

void DVYLoginFlowServices_Vorn::commitChanges(const vorn::UMUser& user) {
    manager()->commitChanges(user, [](std::optional<vorn::Error> error) {
        if (error) DVYLog(DVYLogCategory::Auth).error("Cannot commit the user's changes: %@", *error);
    });
}

void DVYLoginFlowServices_Vorn::createUser(const vorn::UMUser& user, const vorn::SecretData* passcode,
                                           std::function<void(vorn::Expected<vorn::UMUser>)> completion) {
    static const vorn::SecretData none;
    manager()->createUser(user, passcode ? *passcode : none, std::move(completion));
}

void DVYLoginFlowServices_Vorn::loadUser(const vorn::UMUser& user, const vorn::SecretData* passcode, ErrorCompletion completion) {
    static const vorn::SecretData none;
    manager()->loadUser(user, passcode ? *passcode : none, std::move(completion));
}

void DVYLoginFlowServices_Vorn::deleteUser(const vorn::UMUser& user, ErrorCompletion completion) {
    manager()->deleteUser(user, std::move(completion));
}

void DVYLoginFlowServices_Vorn::disableUser(const vorn::UMUser& user) {
    manager()->disableUser(user, [](std::optional<vorn::Error> error) {
        if (error) DVYLog(DVYLogCategory::Auth).error("Cannot disable the user: %@", *error);
    });
}

void DVYLoginFlowServices_Vorn::switchToUser(bool direct, const vorn::UMUser& user, const vorn::SecretData* passcode,
                                             vorn::Dictionary context, vorn::Dictionary preferences, ErrorCompletion completion) {
    if (direct)
        manager()->directSwitchToUser(user, passcode, std::move(context), std::move(preferences), std::move(completion));
    else
        manager()->switchToUser(user, passcode, std::move(context), std::move(preferences), std::move(completion));
}

void DVYLoginFlowServices_Vorn::switchToLoginUserWithError(const vorn::Error& error) {
    manager()->switchToLoginUserWithError(error, [](std::optional<vorn::Error> failure) {
        if (failure) DVYLog(DVYLogCategory::UIBehavior).error("Error switching to login user: %@", *failure);
    });
}

std::optional<vorn::UMUser> DVYLoginFlowServices_Vorn::findLeastRecentlyUsedCleanUser() {
    // A clean user has nothing left to sync: with no sync state on this
    // platform, none is known to be clean, so nothing is evicted.
    return std::nullopt;
}

std::int64_t DVYLoginFlowServices_Vorn::maxNumberOfUsers() { return manager()->maxNumberOfUsers(); }

std::int64_t DVYLoginFlowServices_Vorn::userCount() {
    auto users = manager()->allUsers();
    return users ? static_cast<std::int64_t>(users->size()) : 0;
}

vorn::Date DVYLoginFlowServices_Vorn::now() { return vorn::Date::now(); }

// The internet's reachability, made on first use and kept (its source, the
// routing table or the scripted flags, is chosen then); read on the caller's thread.
bool DVYLoginFlowServices_Vorn::isInternetReachable() {
    static const auto reachability = DVYReachability::reachabilityForInternetConnection();
    return reachability && reachability->currentReachabilityStatus() != DVYReachabilityStatusNotReachable;
}

bool DVYLoginFlowServices_Vorn::isInternalBuild() { return LYPlatformSupport::isInternalBuild(); }

std::optional<vorn::Value> DVYLoginFlowServices_Vorn::defaultsValue(const std::string& key) {
    auto defaults = vorn::UserDefaults::standardUserDefaults();
    return defaults ? defaults->objectForKey(key) : std::nullopt;
}

std::uint64_t DVYLoginFlowServices_Vorn::passcodeLockGracePeriod() {
    return vorn::MCProfileConnection::sharedConnection().passcodeLockGracePeriod();
}

std::optional<std::vector<std::string>> DVYLoginFlowServices_Vorn::loginUserLanguages() {
    auto languages = vorn::LocalizedStrings::processLanguages();
    if (languages.empty()) return std::nullopt;
    return languages;
}

std::string DVYLoginFlowServices_Vorn::currentLocaleIdentifier() {
    auto languages = vorn::LocalizedStrings::processLanguages();
    return languages.empty() ? std::string() : languages.front();
}

std::string DVYLoginFlowServices_Vorn::localizedString(const std::string& key) {
    return DVYLocalizedString(key);
}

std::optional<std::string> DVYLoginFlowServices_Vorn::localizedModelName() { return std::string("Vessa"); }

void DVYLoginFlowServices_Vorn::setAllApplicationsProgress(bool on) {
    if (auto done = DKHomeScreenServices::shared().setAllApplicationsProgress(on, 100); !done)
        DVYLog(DVYLogCategory::Auth).error("Cannot set the progress indication: %@", done.error());
}

void DVYLoginFlowServices_Vorn::tracePoint(int code) {
    vorn::KernelTrace::emit(0x2B000000u + 0xAD0000u + static_cast<std::uint32_t>(code) * 4u);
}

void DVYLoginFlowServices_Vorn::setActiveStudentIdentifier(std::optional<std::string> identifier, ErrorCompletion completion) {
    OVKPupilDaemonProxy::setActiveStudentIdentifier(std::move(identifier), std::move(completion));
}

void DVYLoginFlowServices_Vorn::savePreferences(const vorn::Dictionary& preferences, const vorn::UMUser& user) {
    // Written only inside that user's own preferences folder.
    auto defaults = vorn::UserDefaults::makeForUser(kGlobalPreferencesDomain, user.name);
    if (!defaults) {
        DVYLog(DVYLogCategory::UIBehavior).error("Cannot write the user's preferences: %@", defaults.error());
        return;
    }
    for (const auto& [key, value] : preferences)
        if (auto done = (*defaults)->setObject(value, key); !done)
            DVYLog(DVYLogCategory::UIBehavior).error("Cannot write the user's preferences: %@", done.error());
}

void DVYLoginFlowServices_Vorn::setUserInteractionHeld(bool held) {
    auto& gate = DVYUIUpdateSupport::sharedInstance();
    if (held)
        gate.disableUserInteractionForReason(kUserLoginReason);
    else
        gate.reenableUserInteractionForReason(kUserLoginReason);
}

void DVYLoginFlowServices_Vorn::delayForRegression(double seconds) {
    // Only internal builds ask for it (the maker's regression runs).
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

DVYScreen DVYLoginFlowServices_Vorn::makeGettingReadyScreen(const vorn::UMUser& user, bool isTemporarySession) {
    std::lock_guard lock(factoryMutex());
    return factory() ? factory()(user, isTemporarySession) : nullptr;
}

void DVYLoginFlowServices_Vorn::setGettingReadyScreenFactory(std::function<DVYScreen(const vorn::UMUser&, bool)> f) {
    std::lock_guard lock(factoryMutex());
    factory() = std::move(f);
}
