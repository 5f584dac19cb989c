#include "DVYAuthenticationController.h"

#include "DVYAggregateLogger.h"
#include "DVYLog.h"
#include "DVYLoginFlowServices_Vorn.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/UUID.h"
#include "Lobby/LYError.h"
#include "Lobby/LobbyKit.h"
#include "Users/UMUserManager.h"

#include <algorithm>
#include <cmath>

namespace {
using Step = DVYLoginFlowStep;
constexpr double kMaxTimeout = 30.0;
constexpr double kTimeoutStep = 10.0;
constexpr double kDay = 86400.0;

const vorn::Logger& authLog() { return DVYLog(DVYLogCategory::Auth); }
const vorn::Logger& uiLog() { return DVYLog(DVYLogCategory::UIBehavior); }

vorn::Error accountError(std::int64_t code) { return vorn::Error(vorn::kAccountErrorDomain, code); }
vorn::Error loginError(std::int64_t code) { return LYError::errorWithCode(code); }
vorn::Error loginError(std::int64_t code, vorn::Dictionary userInfo) { return LYError::errorWithCode(code, std::move(userInfo)); }
bool isLoginError(const vorn::Error& e, std::int64_t code) { return e.domain == LYErrorDomain && e.code == code; }

DVYLoginStepResult errorResult(vorn::Error error) {
    DVYLoginStepResult result;
    result.userAuthError = std::move(error);
    return result;
}

// A watchdog's state, touched only on the controller's queue: valid until it
// fires or the answer it guards arrives.
struct Watchdog {
    bool valid = true;
    vorn::TimerHandle timer;
    void invalidate() {
        valid = false;
        timer.cancel();
    }
};
}  // namespace

const char* toString(DVYLoginFlowStep step) {
    switch (step) {
    case Step::Entrance: return "LoginFlowStepEntrance";
    case Step::FetchAuthMode: return "LoginFlowStepFetchAuthMode";
    case Step::EnterPasscode: return "LoginFlowStepEnterPasscode";
    case Step::AuthFlowSetup: return "LoginFlowStepAuthFlowSetup";
    case Step::RemoteAuth: return "LoginFlowStepRemoteAuth";
    case Step::StashRecoveryData: return "LoginFlowStepStashRecoveryData";
    case Step::LocalAuthSetup: return "LoginFlowStepLocalAuthSetup";
    case Step::CreateUser: return "LoginFlowStepCreateUser";
    case Step::LoadUser: return "LoginFlowStepLoadUser";
    case Step::DeleteUser: return "LoginFlowStepDeleteUser";
    case Step::SwitchUser: return "LoginFlowStepSwitchUser";
    case Step::FinishUp: return "LoginFlowStepFinishUp";
    }
    return "LoginFlowStepEntrance";
}

DVYAuthenticationController::DVYAuthenticationController(std::shared_ptr<DVYLoginFlowServices> services,
                                                         std::shared_ptr<vorn::DispatchQueue> queue)
    : services_(std::move(services)), queue_(queue ? std::move(queue) : vorn::DispatchQueue::makeSerial("DVYAuthenticationController Queue")) {}

void DVYAuthenticationController::setDelegate(std::weak_ptr<DVYAuthenticationControllerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void DVYAuthenticationController::setNavigationController(std::shared_ptr<DVYNavigationHost> navigation) {
    std::lock_guard lock(mutex_);
    navigation_ = std::move(navigation);
}

std::shared_ptr<DVYAuthenticationControllerDelegate> DVYAuthenticationController::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

double DVYAuthenticationController::timeoutInterval() const {
    std::lock_guard lock(mutex_);
    return timeoutInterval_;
}

bool DVYAuthenticationController::isPresentingFedAuthPrompt() const {
    std::lock_guard lock(mutex_);
    return isPresentingFedAuthPrompt_;
}

void DVYAuthenticationController::growTimeoutInterval() {
    std::lock_guard lock(mutex_);
    timeoutInterval_ = std::min(timeoutInterval_ + kTimeoutStep, kMaxTimeout);
}

// ---- Names and passcodes

std::optional<std::string> DVYAuthenticationController::sanitizedAccountName(std::string_view typed) {
    auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!typed.empty() && isSpace(static_cast<unsigned char>(typed.front()))) typed.remove_prefix(1);
    while (!typed.empty() && isSpace(static_cast<unsigned char>(typed.back()))) typed.remove_suffix(1);
    if (typed.empty() || typed.size() > 255 || typed == "." || typed == "..") return std::nullopt;
    // Valid UTF-8, no control characters (C0, DEL, C1), no '/' or ':'.
    for (std::size_t i = 0; i < typed.size();) {
        auto c = static_cast<unsigned char>(typed[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > typed.size()) return std::nullopt;
        std::uint32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(typed[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == '/' || code == ':') return std::nullopt;
        i += length;
    }
    return std::string(typed);
}

std::int64_t DVYAuthenticationController::passcodeTypeFromPasscode(const vorn::SecretData& passcode) {
    auto bytes = passcode.bytes();
    std::size_t begin = 0, end = bytes.size();
    auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    while (begin < end && digit(bytes[begin])) ++begin;
    while (end > begin && digit(bytes[end - 1])) --end;
    if (begin < end) return 3;
    if (bytes.size() == 4) return 0;
    if (bytes.size() == 6) return 1;
    return 2;
}

bool DVYAuthenticationController::isNetworkError(const vorn::Error& error) {
    if (error.domain == vorn::kAccountErrorDomain)
        return error.code == vorn::kAccountErrorTimedOut || error.code == vorn::kAccountErrorNoNetwork;
    return isLoginError(error, DVYLoginErrorServerRequestFailed);
}

// ---- Records

DVYAuthenticateEnvironment DVYAuthenticationController::createInitialEnvironment() {
    return DVYAuthenticateEnvironment(services_->isInternetReachable(), services_->isInternalBuild());
}

bool DVYAuthenticationController::canLocallyAuthUserWithUsername(const std::string& username) {
    authLog().info("Checking if we can locally auth user with username: %{private}@", username);
    if (username.empty()) return false;
    auto user = services_->userForUsername(username);
    if (!user) {
        authLog().info("User doesn't exist");
        return false;
    }
    if (!user->hasManagedCredentials) {
        authLog().info("User DOES NOT have managed credentials.");
        return false;
    }
    // A date in the future (a clock set back, a forged record) counts as old.
    double age = user->lastRemoteAuthDate ? services_->now().timeIntervalSinceDate(*user->lastRemoteAuthDate) : -1;
    if (age < 0 || std::floor(age / kDay) >= 7) {
        authLog().info("User has not remotely authenticated in the last 7 days");
        return false;
    }
    return true;
}

std::shared_ptr<DVYAuthenticateConfiguration> DVYAuthenticationController::createInitialConfigurationForUser(const vorn::UMUser& user) {
    auto configuration = std::make_shared<DVYAuthenticateConfiguration>();
    configuration->setUser(user);
    configuration->setUserAlreadyExist(services_->userForUsername(user.name).has_value());
    configuration->setCurrentUser(services_->currentUser());
    bool local = canLocallyAuthUserWithUsername(user.name);
    configuration->setAuthMode(local ? 1 : 0);
    configuration->setCanLoginWithLocalAuthOnly(local);
    if (services_->isInternalBuild()) {
        auto flag = [this](const char* key) {
            auto value = services_->defaultsValue(key);
            return value && value->boolValue();
        };
        configuration->setDoLocalAuthOnly(flag("DVYLocalAuthOnly"));
        configuration->setShouldBypassSetupAssistant(flag("DVYBypassSetupAssistant"));
    }
    std::lock_guard lock(mutex_);
    configuration->setNavigationController(navigation_);
    return configuration;
}

std::shared_ptr<DVYAuthenticateConfiguration> DVYAuthenticationController::createInitialConfigurationForLocalUser(
    const std::string& username, const std::string& altACCN, std::optional<vorn::SecretData> password, const std::string& givenName,
    bool isTemporarySession) {
    vorn::UMUser user(0, username, givenName.empty() ? username : givenName);
    user.alternateIdentifier = altACCN;
    user.givenName = givenName.empty() ? username : givenName;
    user.isAuditor = isTemporarySession;
    user.isTransient = isTemporarySession;
    user.photoURL = "guest-avatar";
    auto configuration = std::make_shared<DVYAuthenticateConfiguration>();
    configuration->setUser(user);
    configuration->setUserAlreadyExist(services_->userForUsername(username).has_value());
    configuration->setIsTemporarySession(isTemporarySession);
    configuration->setCurrentUser(services_->currentUser());
    configuration->setPasscode(std::move(password));
    configuration->setAuthMode(1);
    configuration->setCanLoginWithLocalAuthOnly(true);
    configuration->setDoLocalAuthOnly(true);
    configuration->setShouldBypassSetupAssistant(true);
    std::lock_guard lock(mutex_);
    configuration->setNavigationController(navigation_);
    return configuration;
}

// ---- Entry points

namespace {
// The platform's record of a roster student or login-service user; nullopt when its name is no account name.
std::optional<vorn::UMUser> platformUserForStudent(const LYUser& user) {
    auto name = DVYAuthenticationController::sanitizedAccountName(user.username());
    if (!name) return std::nullopt;
    vorn::UMUser device(0, *name, user.displayName().empty() ? *name : user.displayName());
    device.givenName = user.givenName();
    device.familyName = user.familyName();
    device.alternateIdentifier = user.identifier();
    return device;
}
}  // namespace

void DVYAuthenticationController::startLoginFlowForUser(const vorn::UMUser& user, std::string studentIdentifier) {
    authLog().info("Starting login flow for user: %{private}@", user.name);
    auto environment = createInitialEnvironment();
    auto configuration = createInitialConfigurationForUser(user);
    configuration->setStudentIdentifier(std::move(studentIdentifier));
    kickOff(Step::Entrance, configuration, environment);
}

void DVYAuthenticationController::startLoginFlowForAnonymousTemporaryUserWithResultResponder(
    std::shared_ptr<DVYPasscodeVerificationResultResponder> responder) {
    authLog().info("Starting login flow for anonymous temporary user");
    auto environment = createInitialEnvironment();
    auto configuration = createInitialConfigurationForLocalUser(LYAnonymousUserUsernameKey, vorn::UUID::random().uuidString(), std::nullopt,
                                                                services_->localizedString("GUEST"), true);
    configuration->setPasscodeResultResponder(std::move(responder));
    kickOff(Step::LocalAuthSetup, configuration, environment);
}

void DVYAuthenticationController::authenticateWithUser(const vorn::UMUser& user, vorn::SecretData password, Completion completion,
                                                       std::string studentIdentifier) {
    authLog().info("authenticateWithUser: %{private}@", user.name);
    auto configuration = createInitialConfigurationForUser(user);
    configuration->setPasscode(std::move(password));
    configuration->setAuthMode(1);
    configuration->setCompletionHandler(std::move(completion));
    configuration->setStudentIdentifier(std::move(studentIdentifier));
    kickOff(Step::AuthFlowSetup, configuration, createInitialEnvironment());
}

void DVYAuthenticationController::authenticateWithUser(std::shared_ptr<LYUser> user, vorn::SecretData password, Completion completion) {
    auto device = user ? platformUserForStudent(*user) : std::nullopt;
    if (!device) {
        if (completion) completion(loginError(user ? DVYLoginErrorInvalidAccountName : LYErrorCodeStudentNotFound));
        return;
    }
    authenticateWithUser(*device, std::move(password), std::move(completion), user->identifier());
}

std::optional<vorn::Error> DVYAuthenticationController::startLoginFlowForUser(const LYUser& user) {
    auto device = platformUserForStudent(user);
    if (!device) return loginError(DVYLoginErrorInvalidAccountName);
    startLoginFlowForUser(*device, user.identifier());
    return std::nullopt;
}

void DVYAuthenticationController::createAndLoginLocalUserWithUsername(std::string username, vorn::SecretData password,
                                                                      Completion completion) {
    auto name = sanitizedAccountName(username);
    if (!name) {
        if (completion) completion(loginError(DVYLoginErrorInvalidAccountName));
        return;
    }
    auto environment = createInitialEnvironment();
    auto configuration = createInitialConfigurationForLocalUser(*name, {}, std::move(password), *name, false);
    configuration->setCompletionHandler(std::move(completion));
    kickOff(Step::LocalAuthSetup, configuration, environment);
}

void DVYAuthenticationController::fetchAuthModeIfNeededWithUser(const vorn::UMUser& user,
                                                                std::function<void(std::uint64_t, std::optional<vorn::Error>)> completion) {
    auto device = services_->userForUsername(user.name);
    if (device && device->hasManagedCredentials) {
        authLog().info("User already has logged in at least once to this device and set a passcode. No need to fetch authentication mode.");
        completion(1, std::nullopt);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        auto cached = authModeCache_.find(user.name);
        if (cached != authModeCache_.end()) {
            auto mode = cached->second;
            lock.unlock();
            authLog().info("We've fetched auth mode for user: %{private}@", user.name);
            completion(mode, std::nullopt);
            return;
        }
    }
    authLog().info("Start fetching authentication mode since device has internet connection.");
    services_->tracePoint(7);
    authBegan();
    authLog().info("Beginning to determine whether we need federated auth or not.");
    std::weak_ptr<DVYAuthenticationController> weak = weak_from_this();
    services_->fetchAuthMode(user.name, [this, weak, name = user.name, completion](std::uint64_t mode, std::optional<vorn::Error> error) {
        auto self = weak.lock();
        authEnded();
        services_->tracePoint(8);
        if (!error) {
            std::lock_guard lock(mutex_);
            authModeCache_[name] = mode;
        }
        completion(mode, std::move(error));
    });
}

// ---- The machine

void DVYAuthenticationController::kickOff(Step step, const Config& configuration, const Env& environment) {
    authLog().info("Step started: %{public}s", toString(step));
    auto self = shared_from_this();
    auto finish = [self, step, configuration, environment](DVYLoginStepResult result) {
        self->stepFinished(step, std::move(result), configuration, environment);
    };
    switch (step) {
    case Step::Entrance:
        startProgressAnimation();
        return finish({});
    case Step::FetchAuthMode:
        return startAuthModeFetchWithWatchdog(configuration, finish);
    case Step::EnterPasscode:
        switch (configuration->authMode()) {
        case 2: return finish({});
        case 1: return presentPasscodeScreen(configuration, environment);
        default:
            // A mode the flow does not know ends the login (it would otherwise hang).
            return terminate(step, loginError(DVYLoginErrorUnknownAuthMode), configuration, environment);
        }
    case Step::AuthFlowSetup:
        services_->setAllApplicationsProgress(true);
        authBegan();
        return finish({});
    case Step::RemoteAuth:
        if (configuration->doLocalAuthOnly()) return finish(errorResult(accountError(vorn::kAccountErrorTimedOut)));
        if (double backOff = services_->passcodeBackOffInterval(configuration->user().name); backOff > 0)
            return finish(errorResult(loginError(DVYLoginErrorBackOff, vorn::Dictionary{{LYErrorPasscodeBackOffInterval, backOff}})));
        return startRemoteAuthWithWatchdog(configuration, finish);
    case Step::StashRecoveryData:
        if (configuration->user().isAuditor) return finish({});
        return services_->stashRecoveryData(configuration->user().name, configuration->klrdInfoDict().value_or(vorn::Dictionary{}),
                                            [finish](std::optional<vorn::Error> error) {
                                                DVYLoginStepResult result;
                                                result.userAuthError = std::move(error);
                                                finish(std::move(result));
                                            });
    case Step::LocalAuthSetup:
        return stepSixLocalAuthSetup(configuration, finish);
    case Step::CreateUser:
        if (configuration->userAlreadyExist()) return finish({});
        if (configuration->needsToEvictCleanUser()) {
            // Creation starts when the eviction ends, whatever its outcome.
            return queue_->async([self, configuration, finish] {
                if (auto clean = self->services_->findLeastRecentlyUsedCleanUser()) {
                    self->services_->deleteUser(*clean, [self, configuration, finish](std::optional<vorn::Error> error) {
                        if (error) authLog().error("Failed to delete a clean user due to error: %{public}@", *error);
                        self->createUser(configuration, finish);
                    });
                } else {
                    self->createUser(configuration, finish);
                }
            });
        }
        return createUser(configuration, finish);
    case Step::LoadUser: {
        authLog().info(configuration->hasPasscode() ? "Load user" : "Load user for passcode reset");
        updateUserPasscodeLockGracePeriod(configuration);
        return services_->loadUser(configuration->user(), configuration->passcodeData(), [finish](std::optional<vorn::Error> error) {
            DVYLoginStepResult result;
            result.userAuthError = std::move(error);
            finish(std::move(result));
        });
    }
    case Step::DeleteUser:
        return services_->deleteUser(configuration->user(), [configuration, finish](std::optional<vorn::Error> error) {
            if (!error) configuration->setUserAlreadyExist(false);
            DVYLoginStepResult result;
            result.userAuthError = std::move(error);
            finish(std::move(result));
        });
    case Step::SwitchUser:
        services_->tracePoint(4);
        return switchUser(configuration, finish);
    case Step::FinishUp:
        stopProgressAnimation();
        authEnded();
        services_->setAllApplicationsProgress(false);
        return finish({});
    }
}

void DVYAuthenticationController::stepFinished(Step step, DVYLoginStepResult result, const Config& configuration,
                                               const Env& environment) {
    authLog().info("Step finished: %{public}s", toString(step));
    const auto& error = result.userAuthError;
    switch (step) {
    case Step::Entrance:
        if (!environment.deviceHasNetwork()) {
            std::lock_guard lock(mutex_);
            timeoutInterval_ = kTimeoutStep;
        }
        return go(Step::FetchAuthMode, configuration, environment);
    case Step::FetchAuthMode:
        if (auto failure = updateConfigurationWithFetchAuthModeResult(configuration, result)) {
            if (isNetworkError(*failure))
                failure = loginError(configuration->userAlreadyExist() ? DVYLoginErrorOnlineAuthenticationRequired : DVYLoginErrorNewUserNetwork);
            return terminate(step, failure, configuration, environment);
        }
        return go(Step::EnterPasscode, configuration, environment);
    case Step::EnterPasscode:
        if (configuration->authMode() != 2) {
            if (result.password) configuration->setPasscode(std::move(*result.password));
            configuration->setPasscodeResultResponder(result.passwordResponder);
        }
        return go(Step::AuthFlowSetup, configuration, environment);
    case Step::AuthFlowSetup:
        return go(configuration->doLocalAuthOnly() ? Step::LocalAuthSetup : Step::RemoteAuth, configuration, environment);
    case Step::RemoteAuth:
        if (configuration->doLocalAuthOnly()) {
            authLog().info("Local auth only set. Move forward to local auth");
            return go(Step::LocalAuthSetup, configuration, environment);
        }
        if (!error) {
            authLog().info("No remote auth error");
            auto response = result.remoteAuthResponse.value_or(vorn::Dictionary{});
            if (auto failure = checkRemoteAnswer(response)) return terminate(step, failure, configuration, environment);
            analyzeRemoteAuthResult(response, configuration);
            return go(Step::StashRecoveryData, configuration, environment);
        }
        if (isNetworkError(*error) && configuration->canLoginWithLocalAuthOnly()) return go(Step::LocalAuthSetup, configuration, environment);
        if (isNetworkError(*error)) {
            authLog().info("This is a first time login since user doesn't have managed credentials. Server connection failure");
            return terminate(step, loginError(DVYLoginErrorOnlineAuthenticationRequired), configuration, environment);
        }
        return terminate(step, error, configuration, environment);
    case Step::StashRecoveryData:
        if (error) authLog().error("We could not stash recovery data: %{private}@", *error);
        return go(Step::LocalAuthSetup, configuration, environment);
    case Step::LocalAuthSetup:
        if (error) return terminate(step, error, configuration, environment);
        if (configuration->userAlreadyExist()) {
            DVYAggregateLogger::loggingInExistingUser();
            return go(Step::LoadUser, configuration, environment);
        }
        DVYAggregateLogger::loggingInNewUser();
        return go(Step::CreateUser, configuration, environment);
    case Step::CreateUser:
        if (error && (configuration->needsToEvictCleanUser() || !services_->findLeastRecentlyUsedCleanUser()))
            return terminate(step, error, configuration, environment);
        if (error) {
            authLog().info("Failed to create a new user, will try deleting a clean user");
            configuration->setNeedsToEvictCleanUser(true);
            return go(Step::CreateUser, configuration, environment);
        }
        createTemporaryPreferencesToSetIfNeeded(configuration);
        return go(Step::LoadUser, configuration, environment);
    case Step::LoadUser:
        if (!error) return go(Step::SwitchUser, configuration, environment);
        if (!configuration->hasDoneRemoteAuth()) {
            authLog().info("Load user failed. And we are doing local auth only");
            return terminate(step, error, configuration, environment);
        }
        if (configuration->currentUser() && configuration->currentUser()->name == configuration->user().name) {
            authLog().info("Load user failed. We are trying to log into current user");
            return terminate(step, loginError(DVYLoginErrorPasscodeResetForCurrentUser), configuration, environment);
        }
        authLog().info("Load user failed. Will delete user.");
        return go(Step::DeleteUser, configuration, environment);
    case Step::DeleteUser:
        if (error) return terminate(step, error, configuration, environment);
        DVYAggregateLogger::userDeletedForReason(2);
        return go(Step::CreateUser, configuration, environment);
    case Step::SwitchUser:
        services_->tracePoint(configuration->currentUser() && configuration->currentUser()->isLoginUser ? 6 : 10);
        if (error) return terminate(step, loginError(DVYLoginErrorSwitchFailed), configuration, environment);
        authLog().info("Switch completion called with no error.");
        return go(Step::FinishUp, configuration, environment);
    case Step::FinishUp:
        if (configuration->completionHandler()) configuration->completionHandler()(std::nullopt);
        authLog().info("User log-in flow completed");
        return;
    }
}

void DVYAuthenticationController::terminate(Step step, std::optional<vorn::Error> error, const Config& configuration,
                                            const Env&, std::optional<vorn::Error> completionError) {
    authLog().info("User login failed due to error: %{public}@", error ? error->description() : std::string("(null)"));
    stopProgressAnimation();
    authEnded();
    services_->setAllApplicationsProgress(false);
    if (auto delegate = this->delegate(); delegate && delegate->respondsToAuthenticationCanceled())
        vorn::DispatchQueue::main().async([delegate] { delegate->authenticationCanceled(); });
    if (error) handleAuthenticationError(*error, configuration, step);
    if (!completionError) completionError = error;
    if (configuration->completionHandler()) configuration->completionHandler()(completionError);
}

// ---- Step 1 and the watchdogs

void DVYAuthenticationController::startAuthModeFetchWithWatchdog(const Config& configuration, StepCompletion completion) {
    auto watchdog = std::make_shared<Watchdog>();
    auto self = shared_from_this();
    watchdog->timer = queue_->asyncAfter(timeoutInterval(), [self, watchdog, completion] {
        if (!watchdog->valid) return;
        authLog().info("Fetch auth mode is taking too long");
        self->growTimeoutInterval();
        watchdog->invalidate();
        self->services_->tracePoint(8);
        DVYLoginStepResult result;
        result.userAuthMode = 0;
        result.userAuthError = accountError(vorn::kAccountErrorTimedOut);
        completion(std::move(result));
    });
    fetchAuthModeIfNeededWithUser(configuration->user(), [self, watchdog, completion](std::uint64_t mode, std::optional<vorn::Error> error) {
        self->queue_->async([watchdog, completion, mode, error] {
            if (!watchdog->valid) return;  // the watchdog already answered
            watchdog->invalidate();
            DVYLoginStepResult result;
            result.userAuthMode = mode;
            result.userAuthError = error;
            completion(std::move(result));
        });
    });
}

void DVYAuthenticationController::startRemoteAuthWithWatchdog(const Config& configuration, StepCompletion completion) {
    services_->tracePoint(1);
    authLog().info("Beginning remote auth");
    auto self = shared_from_this();
    bool guarded = configuration->authMode() != 2;
    auto watchdog = std::make_shared<Watchdog>();
    if (guarded) {
        auto fire = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> weakFire = fire;
        *fire = [self, watchdog, completion, weakFire] {
            if (!watchdog->valid) return;
            if (self->isPresentingFedAuthPrompt()) {
                // The service shows its own interface: the student is busy, not the server.
                if (auto again = weakFire.lock())
                    watchdog->timer = self->queue_->asyncAfter(self->timeoutInterval(), [again] { (*again)(); });
                return;
            }
            authLog().info("Remote auth is taking too long");
            self->growTimeoutInterval();
            watchdog->invalidate();
            self->services_->tracePoint(2);
            DVYLoginStepResult result;
            result.remoteAuthResponse = vorn::Dictionary{};
            result.userAuthError = accountError(vorn::kAccountErrorTimedOut);
            completion(std::move(result));
        };
        // The closure holds itself only through the timer: it lives while it is scheduled.
        watchdog->timer = queue_->asyncAfter(timeoutInterval(), [fire] { (*fire)(); });
    }
    DVYInAppAuthenticationRequest request{configuration->user().name, configuration->passcodeData(), configuration->user().alternateIdentifier};
    DVYLoginFlowServices::SecondaryInterface secondary{
        [self] {
            authLog().info("WillBeginPresentingSecondaryUI");
            self->queue_->async([self] {
                std::lock_guard lock(self->mutex_);
                self->isPresentingFedAuthPrompt_ = true;
            });
            self->stopProgressAnimation();
            self->authEnded();
        },
        [self] {
            authLog().info("DidEndPresentingSecondaryUI");
            self->queue_->async([self] {
                std::lock_guard lock(self->mutex_);
                self->isPresentingFedAuthPrompt_ = false;
            });
        }};
    services_->authenticate(request, secondary,
                            [self, watchdog, guarded, completion](std::optional<vorn::Dictionary> response, std::optional<vorn::Error> error) {
                                self->queue_->async([self, watchdog, guarded, completion, response, error] {
                                    authLog().info("Remote auth server response received");
                                    if (guarded && !watchdog->valid) {
                                        authLog().info("Remote auth was overridden");
                                        return;
                                    }
                                    self->services_->tracePoint(2);
                                    watchdog->invalidate();
                                    DVYLoginStepResult result;
                                    result.remoteAuthResponse = response.value_or(vorn::Dictionary{});
                                    result.userAuthError = error;
                                    completion(std::move(result));
                                });
                            });
}

std::optional<vorn::Error> DVYAuthenticationController::updateConfigurationWithFetchAuthModeResult(const Config& configuration,
                                                                                                   const DVYLoginStepResult& result) {
    configuration->setAuthMode(result.userAuthMode.value_or(0));
    if (result.userAuthError) {
        if (isNetworkError(*result.userAuthError) && configuration->canLoginWithLocalAuthOnly())
            configuration->setAuthMode(1);
        else
            return result.userAuthError;
    }
    switch (configuration->authMode()) {
    case 0: return loginError(DVYLoginErrorUnknownAuthMode);
    case 1: updateUserHasManagedCredentialsInfo(configuration); return std::nullopt;
    default: return std::nullopt;  // 2, and unknown modes, which step 2 ends
    }
}

void DVYAuthenticationController::updateUserHasManagedCredentialsInfo(const Config& configuration) {
    if (configuration->user().hasManagedCredentials) return;
    authLog().info("User has a managed credential set up, update it");
    auto user = configuration->user();
    user.hasManagedCredentials = true;
    // Only a device user can take the change; a new user gets it at creation.
    if (configuration->userAlreadyExist()) services_->commitChanges(user);
    configuration->setUser(std::move(user));
}

// ---- Step 2

void DVYAuthenticationController::presentPasscodeScreen(const Config& configuration, const Env& environment) {
    auto self = shared_from_this();
    vorn::DispatchQueue::main().async([self, configuration, environment] {
        auto delegate = self->delegate();
        if (!delegate) {
            authLog().error("No screen to take the password");
            return self->terminate(Step::EnterPasscode, std::nullopt, configuration, environment,
                                   accountError(vorn::kAccountErrorUserCancelled));
        }
        auto wantsStatus = [self] {
            auto d = self->delegate();
            return !d || d->shouldUpdateStudentStatusWithOrvelle().value_or(true);
        };
        auto didAppear = [self, configuration, wantsStatus] {
            if (configuration->studentIdentifier().empty() || !wantsStatus()) return;
            self->services_->setActiveStudentIdentifier(configuration->studentIdentifier(), [](std::optional<vorn::Error> error) {
                if (error) uiLog().error("Failed to set active student identifier: %@", *error);
            });
        };
        auto canceled = [self, configuration, environment, wantsStatus] {
            if (wantsStatus())
                self->services_->setActiveStudentIdentifier(std::nullopt, [](std::optional<vorn::Error> error) {
                    if (error) uiLog().error("Failed to clear active student identifier: %@", *error);
                });
            // No alert, but a caller waiting for the login learns it was cancelled.
            self->terminate(Step::EnterPasscode, std::nullopt, configuration, environment, accountError(vorn::kAccountErrorUserCancelled));
        };
        auto entered = [self, configuration, environment](vorn::SecretData password,
                                                          std::shared_ptr<DVYPasscodeVerificationResultResponder> responder) {
            DVYLoginStepResult result;
            result.password = std::make_shared<vorn::SecretData>(std::move(password));
            result.passwordResponder = std::move(responder);
            self->stepFinished(Step::EnterPasscode, std::move(result), configuration, environment);
        };
        delegate->presentPasscodeViewControllerForUser(configuration->user(), didAppear, canceled, entered);
    });
}

// ---- Step 4: the answer

std::optional<vorn::Error> DVYAuthenticationController::checkRemoteAnswer(const vorn::Dictionary& response) {
    // Wrong-typed entries count as absent.
    if (response.number(vorn::kAccountSecurityLevelKey).value_or(0) != 5 || !response.find(vorn::kAccountSecurityLevelKey) ||
        !response.find(vorn::kAccountSecurityLevelKey)->isInteger()) {
        authLog().info("Not a managed Quorvin ID");
        return loginError(DVYLoginErrorNotManaged);
    }
    if (response.string(vorn::kAccountAlternateIdentifierKey).value_or("").empty()) {
        authLog().info("We did not receive an alternate ACCN");
        return loginError(DVYLoginErrorNoAlternateIdentifier);
    }
    if (response.string(vorn::kAccountShortLivedTokenKey).value_or("").empty()) {
        authLog().info("We did not receive a short lived token");
        return loginError(DVYLoginErrorNoShortLivedToken);
    }
    return std::nullopt;
}

void DVYAuthenticationController::analyzeRemoteAuthResult(const vorn::Dictionary& response, const Config& configuration) {
    auto token = response.string(vorn::kAccountShortLivedTokenKey).value_or("");
    const vorn::Dictionary* info = response.dictionary(vorn::kAccountConfigurationInfoKey);
    const vorn::Dictionary* language = info ? info->dictionary("com.quorvin.tessik.config.Language") : nullptr;

    // The updated device user.
    const auto& old = configuration->user();
    vorn::UMUser user(old.uid, old.name, old.displayName);
    user.alternateIdentifier = response.string(vorn::kAccountAlternateIdentifierKey).value_or("");
    user.lastRemoteAuthDate = services_->now();
    user.givenName = old.givenName;
    user.familyName = old.familyName;
    user.hasManagedCredentials = old.hasManagedCredentials;
    user.passcodeType = configuration->passcodeData() ? passcodeTypeFromPasscode(*configuration->passcodeData()) : 0;
    if (old.givenName.empty() && old.familyName.empty()) {
        user.givenName = response.string(vorn::kAccountFirstNameKey).value_or("");
        user.familyName = response.string(vorn::kAccountLastNameKey).value_or("");
        if (!user.givenName.empty() && !user.familyName.empty())
            user.displayName = LYUser::fullNameWithFamilyName(user.familyName, user.givenName);
    }
    user.photoURL = old.photoURL;
    user.isAuditor = response.boolValue(vorn::kAccountAuditLoginKey);
    if (user.isAuditor) authLog().info("isAuditor");
    // Of the server's language entry only these two keys, of these types, are kept.
    vorn::Dictionary languagePreferences;
    if (language) {
        if (const auto* list = language->array("QuorvinLanguages")) {
            vorn::Array kept;
            for (const auto& entry : *list)
                if (auto text = entry.asString()) {
                    user.languages.push_back(*text);
                    kept.push_back(*text);
                }
            languagePreferences.set("QuorvinLanguages", kept);
        }
        if (auto locale = language->string("QuorvinLocale")) {
            user.auxiliaryString = *locale;
            languagePreferences.set("QuorvinLocale", *locale);
        }
    }
    configuration->setUser(std::move(user));

    authLog().info("init setup data");
    vorn::Dictionary preferences;
    if (services_->isInternalBuild())
        if (auto extra = services_->defaultsValue("DVYPreferencesToSet"); extra && extra->asDictionary()) {
            authLog().debug("We have preferences to set before login: %@", *extra);
            for (const auto& [key, value] : *extra->asDictionary()) preferences.set(key, value);
        }
    std::optional<vorn::Data> setupData;
    std::optional<std::string> keychainKey;
    if (info) {
        keychainKey = info->string("com.quorvin.tessik.config.KCKey");
        authLog().info("We have a config info");
        if (const auto* pellwick = info->dictionary("com.quorvin.tessik.config.PellwickData")) {
            auto archived = vorn::KeyedArchiver::archivedDataWithValue(vorn::Value(*pellwick));
            if (archived)
                setupData = *archived;
            else
                authLog().error("%s: Failed to create setupData with error: %{public}@", "analyzeRemoteAuthResult", archived.error());
        }
        for (const auto& [key, value] : languagePreferences) preferences.set(key, value);
    }
    if (!preferences.empty()) {
        authLog().debug("Preferences to set: %@", vorn::Value(preferences));
        configuration->setPreferencesToSet(preferences);
    }
    authLog().info("check password");
    if (configuration->hasPasscode()) {
        configuration->setPasscodeResetRequired(response.boolValue(vorn::kAccountPasscodeResetRequiredKey));
        updateUserHasManagedCredentialsInfo(configuration);
    }
    bool secondary = response.boolValue(vorn::kAccountServerInterfaceRequiredKey);
    authLog().info("secondary action required: %d", secondary ? 1 : 0);
    configuration->setUserSwitchContext(vorn::UMUserManager::contextWithSetupData(setupData, token, secondary));
    configuration->setHasDoneRemoteAuth(true);
    if (configuration->user().isAuditor) {
        authLog().info("User is auditor");
        return;
    }
    authLog().info("Not an auditor");
    vorn::Dictionary recovery{{vorn::kRecoveryContainsDataKey, true}};
    if (const auto* passcode = configuration->passcodeData()) recovery.set(vorn::kRecoveryManagedCredentialKey, passcode->toData());
    if (keychainKey) {
        authLog().info("We have an KLRD key");
        recovery.set(vorn::kRecoveryIdentityServiceKey, *keychainKey);
    } else {
        authLog().info("We DO NOT have an KLRD key");
    }
    configuration->setKlrdInfoDict(recovery);
}

// ---- Steps 6 to 10

void DVYAuthenticationController::regressionDelay(const char* key) {
    // Delays for the maker's regression runs act only on internal builds.
    if (!services_->isInternalBuild()) return;
    auto value = services_->defaultsValue(key);
    double seconds = value && value->asReal() ? *value->asReal() : value && value->asInteger() ? double(*value->asInteger()) : 0;
    if (seconds > 0) services_->delayForRegression(seconds);
}

void DVYAuthenticationController::stepSixLocalAuthSetup(const Config& configuration, StepCompletion completion) {
    services_->tracePoint(3);
    regressionDelay("DVYCreateLocalAuthRegression");
    authLog().info("Beginning local auth");
    if (configuration->shouldBypassSetupAssistant()) {
        auto archived = vorn::KeyedArchiver::archivedDataWithValue(vorn::Value(vorn::Dictionary{{"SetupDone", 1}}));
        if (!archived) authLog().error("%s: Failed to create setupData with error: %{public}@", "setBypassSetupAssistant", archived.error());
        configuration->setUserSwitchContext(vorn::UMUserManager::contextWithSetupData(
            archived ? std::optional<vorn::Data>(*archived) : std::nullopt, std::nullopt, false));
    }
    DVYLoginStepResult result;
    if (configuration->userAlreadyExist() && configuration->passcodeResetRequired() && configuration->currentUser() &&
        configuration->currentUser()->name == configuration->user().name)
        result.userAuthError = loginError(DVYLoginErrorPasscodeResetForCurrentUser);
    completion(std::move(result));
}

void DVYAuthenticationController::updateUserPasscodeLockGracePeriod(const Config& configuration) {
    auto user = configuration->user();
    user.passcodeLockGracePeriod = services_->passcodeLockGracePeriod();
    configuration->setUser(std::move(user));
}

void DVYAuthenticationController::createUser(const Config& configuration, StepCompletion completion) {
    if (configuration->passcodeResetRequired()) configuration->setPasscode(std::nullopt);
    authLog().info(configuration->hasPasscode() ? "Create user" : "Create user for passcode reset");
    updateUserPasscodeLockGracePeriod(configuration);
    authLog().info("About to create user with hasManaged: %d", configuration->user().hasManagedCredentials ? 1 : 0);
    services_->createUser(configuration->user(), configuration->passcodeData(), [configuration, completion](vorn::Expected<vorn::UMUser> made) {
        DVYLoginStepResult result;
        if (!made) {
            if (made.error().code == 16) {
                result.userAuthError = loginError(DVYLoginErrorUserLimit);
            } else {
                authLog().error("createUser failed with error: %{public}@", made.error());
                result.userAuthError = loginError(DVYLoginErrorCannotCreateUser);
            }
        } else {
            auto user = configuration->user();
            user.uid = made->uid;
            configuration->setUser(std::move(user));
            configuration->setUserAlreadyExist(true);
        }
        completion(std::move(result));
    });
}

void DVYAuthenticationController::createTemporaryPreferencesToSetIfNeeded(const Config& configuration) {
    if (configuration->preferencesToSet()) return;
    authLog().info("The account got no language from the account server");
    auto languages = services_->loginUserLanguages();
    auto locale = services_->currentLocaleIdentifier();
    if (!languages || locale.empty()) return;
    authLog().info("Setting default language for account to that of Doorvey: %@", locale);
    auto user = configuration->user();
    user.languages = *languages;
    user.auxiliaryString = locale;
    configuration->setUser(std::move(user));
    vorn::Array list;
    for (const auto& language : *languages) list.push_back(language);
    configuration->setPreferencesToSet(vorn::Dictionary{{"QuorvinLanguages", list}, {"QuorvinLocale", locale}});
}

void DVYAuthenticationController::switchUser(const Config& configuration, StepCompletion completion) {
    if (const auto& preferences = configuration->preferencesToSet()) {
        uiLog().info("Setting preferences before login: %@", vorn::Value(*preferences));
        services_->savePreferences(*preferences, configuration->user());
    }
    auto self = shared_from_this();
    auto doSwitch = [self, configuration, completion] {
        DVYAggregateLogger::appWillTerminate(self->services_->userCount(), self->services_->maxNumberOfUsers(), self->services_->now());
        bool fromLoginUser = configuration->currentUser() && configuration->currentUser()->isLoginUser;
        if (fromLoginUser) {
            self->services_->tracePoint(5);
            self->regressionDelay("DVYCreateSwitchUserRegression");
            authLog().info("User switching.");
        } else {
            self->services_->tracePoint(9);
            self->regressionDelay("DVYCreateDirectSwitchUserRegression");
            authLog().info("Direct user switching.");
        }
        self->services_->switchToUser(!fromLoginUser, configuration->user(), configuration->passcodeData(),
                                      configuration->userSwitchContext().value_or(vorn::Dictionary{}),
                                      configuration->preferencesToSet().value_or(vorn::Dictionary{}),
                                      [completion](std::optional<vorn::Error> error) {
                                          DVYLoginStepResult result;
                                          result.userAuthError = std::move(error);
                                          completion(std::move(result));
                                      });
    };
    vorn::DispatchQueue::main().async([self, configuration, doSwitch] {
        uiLog().info("Getting ready view is about to appear...");
        auto navigation = configuration->navigationController();
        auto screen = self->services_->makeGettingReadyScreen(configuration->user(), configuration->isTemporarySession());
        if (navigation && screen)
            DVYPushGettingReadyScreen(*navigation, screen, doSwitch);
        else
            doSwitch();
    });
}

// ---- Errors

void DVYAuthenticationController::handleAuthenticationError(const vorn::Error& error, const Config& configuration, Step step) {
    uiLog().debug("Could not log in user: %{private}@, error: %{public}@", configuration->user().name, error);
    if (step == Step::Entrance || step == Step::FetchAuthMode) {
        if (isNetworkError(error)) {
            uiLog().info("Server request failed");
            return presentAlertForError(loginError(DVYLoginErrorServerRequestFailed), configuration);
        }
        return presentAlertForError(error, configuration);
    }
    if (step >= Step::LocalAuthSetup && step <= Step::DeleteUser) services_->tracePoint(4);
    if (isLoginError(error, DVYLoginErrorSwitchFailed)) {
        auto navigation = configuration->navigationController();
        auto text = services_->localizedString("SWITCH_FAILURE");
        vorn::DispatchQueue::main().async([navigation, text] {
            if (navigation) navigation->presentAlert("", text, true);
        });
        return;
    }
    if (isLoginError(error, DVYLoginErrorPasscodeResetForCurrentUser)) {
        uiLog().info("Logging in current user again with the password reset. Will switch to LoginUser with an error message");
        services_->switchToLoginUserWithError(error);
        return;
    }
    if (error.domain == vorn::kAccountErrorDomain && error.code == vorn::kAccountErrorServerRejected) {
        const vorn::Dictionary* underlying = error.userInfo.dictionary(vorn::kUnderlyingErrorKey);
        const vorn::Dictionary* underlyingInfo = underlying ? underlying->dictionary("userInfo") : nullptr;
        const vorn::Dictionary* status = underlyingInfo ? underlyingInfo->dictionary("Status") : nullptr;
        if (status && status->number("ec") == vorn::kAccountStatusAccountDisabled) services_->disableUser(configuration->user());
    }
    vorn::Error translated = error.domain == LYErrorDomain ? error : translateErrorToLYErrorIfNeeded(error);
    auto responder = configuration->passcodeResultResponder();
    if (!responder) return;
    if (isLoginError(translated, DVYLoginErrorBackOff)) {
        responder->startPasscodeVerificationBackoff(translated.userInfo.real(LYErrorPasscodeBackOffInterval).value_or(0));
        return;
    }
    responder->passcodeVerificationFailedWithErrorMessage(errorMessageForError(translated));
}

vorn::Error DVYAuthenticationController::translateErrorToLYErrorIfNeeded(const vorn::Error& error) {
    if (error.domain == vorn::kUserManagerErrorDomain) {
        if (error.code == 4) {
            DVYAggregateLogger::offlineAuthAccountLockedOut();
            return loginError(DVYLoginErrorLockedOut);
        }
        if (error.code == 6) {
            auto interval = error.userInfo.real("UMPasscodeBackOffInterval");
            return interval ? loginError(DVYLoginErrorBackOff, vorn::Dictionary{{LYErrorPasscodeBackOffInterval, *interval}})
                            : loginError(DVYLoginErrorBackOff);
        }
        return loginError(DVYLoginErrorOtherService);
    }
    if (error.domain == vorn::kAccountErrorDomain)
        return isNetworkError(error) ? loginError(DVYLoginErrorServerRequestFailed) : error;
    return loginError(DVYLoginErrorOtherService);
}

void DVYAuthenticationController::presentAlertForError(const vorn::Error& error, const Config& configuration) {
    uiLog().debug("Presenting alert controller for error: %{private}@", error);
    stopProgressAnimation();
    if (error.code == vorn::kAccountErrorUserCancelled) {
        if (auto delegate = this->delegate(); delegate && delegate->respondsToAuthenticationCanceled())
            vorn::DispatchQueue::main().async([delegate] { delegate->authenticationCanceled(); });
        return;
    }
    auto navigation = configuration->navigationController();
    auto text = alertMessageForAuthError(error);
    vorn::DispatchQueue::main().async([navigation, text] {
        if (navigation) navigation->presentAlert("", text, true);
    });
}

std::string DVYAuthenticationController::alertMessageForAuthError(const vorn::Error& error) {
    auto text = error.localizedDescription();
    return text.empty() ? services_->localizedString("UNKNOWN_ERROR") : text;
}

std::optional<std::string> DVYAuthenticationController::errorMessageForError(const vorn::Error& error) {
    if (error.domain == vorn::kAccountErrorDomain) {
        if (error.code == vorn::kAccountErrorSecondaryInterfaceCancelled || error.code == vorn::kAccountErrorUserCancelled) return std::nullopt;
        return alertMessageForAuthError(error);
    }
    auto withModel = [this](const std::string& prefix) {
        auto model = services_->localizedModelName();
        if (!model || model->empty()) return services_->localizedString(prefix + "GENERIC");
        std::string upper = *model;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::string format = services_->localizedString(prefix + upper);
        auto at = format.find("%@");
        if (at != std::string::npos) format.replace(at, 2, *model);
        return format;
    };
    switch (error.code) {
    case 14: return services_->localizedString("ACCOUNT_LOCKOUT_HINT");
    case 18: {
        double seconds = error.userInfo.real(LYErrorPasscodeBackOffInterval).value_or(0);
        auto minutes = static_cast<std::int64_t>(std::ceil(seconds / 60.0));
        std::string format = services_->localizedString("PASSCODE_BACKOFF_WARNING");
        std::string minuteText = services_->localizedString(minutes == 1 ? "ONE_MINUTE" : "MINUTES_FORMAT");
        if (auto at = minuteText.find("%d"); at != std::string::npos) minuteText.replace(at, 2, std::to_string(minutes));
        if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, minuteText);
        return format;
    }
    case 16: return withModel("INCOMPATIBLE_QUORVIN_ID_");
    case 11: return withModel("ONLINE_AUTHENTICATION_REQUIRED_");
    case 15: return withModel("USER_LIMIT_REACHED_");
    case 17: return services_->localizedString("CANNOT_CREATE_USER");
    default:
        if (!services_->isInternetReachable()) return services_->localizedString("OFFLINE_PASSWORD_HINT");
        return std::nullopt;
    }
}

// ---- Progress, interaction, delegate

void DVYAuthenticationController::callDelegate(std::function<void(DVYAuthenticationControllerDelegate&)> call) {
    auto delegate = this->delegate();
    if (!delegate) return;
    vorn::DispatchQueue::main().async([delegate, call] { call(*delegate); });
}

void DVYAuthenticationController::startProgressAnimation() {
    callDelegate([](DVYAuthenticationControllerDelegate& d) { d.startProgressAnimation(); });
}

void DVYAuthenticationController::stopProgressAnimation() {
    callDelegate([](DVYAuthenticationControllerDelegate& d) { d.stopProgressAnimation(); });
}

void DVYAuthenticationController::authBegan() { services_->setUserInteractionHeld(true); }
void DVYAuthenticationController::authEnded() { services_->setUserInteractionHeld(false); }

DVYAuthenticationController& DVYAuthenticationController::sharedController() {
    static const std::shared_ptr<DVYAuthenticationController> controller =
        std::make_shared<DVYAuthenticationController>(std::make_shared<DVYLoginFlowServices_Vorn>(), nullptr);  // lives for the process
    return *controller;
}
