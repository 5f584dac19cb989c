// The login state machine: every login on the shared device, whoever starts
// it, walks its twelve steps here (learn how the account authenticates, take
// the password, authenticate remotely or locally, create or load the device
// user, switch to it). The step table is in DVYAuthenticationController.md.
//
//   auto& auth = DVYAuthenticationController::sharedController();
//   auth.setDelegate(screen);                 // the screen that starts the login
//   auth.startLoginFlowForUser(student);
//
// Steps run on the thread that ended the previous one; service answers and
// watchdogs on the serial queue "DVYAuthenticationController Queue"; screens
// are called on the main queue. The watchdogs are timers of that queue on the
// main run loop's clock. A second login may run beside the first with its own
// records; they share the delegate, the watchdog interval and the mode cache.
#pragma once

#include "DVYAuthenticateConfiguration.h"
#include "DVYAuthenticateEnvironment.h"
#include "DVYLoginFlowServices.h"
#include "Foundation/DispatchQueue.h"
#include "Lobby/LYUser.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class DVYAuthenticationControllerDelegate {
public:
    virtual ~DVYAuthenticationControllerDelegate() = default;
    using EnteredAction = std::function<void(vorn::SecretData, std::shared_ptr<DVYPasscodeVerificationResultResponder>)>;
    virtual void presentPasscodeViewControllerForUser(const vorn::UMUser& user, std::function<void()> passcodeViewDidAppearAction,
                                                      std::function<void()> passcodeCanceledAction, EnteredAction passcodeEnteredAction) = 0;
    // Optional calls: a delegate that does not answer them keeps these defaults.
    virtual bool respondsToAuthenticationCanceled() const { return false; }
    virtual void authenticationCanceled() {}
    virtual std::optional<bool> shouldUpdateStudentStatusWithOrvelle() { return std::nullopt; }
    virtual void startProgressAnimation() {}
    virtual void stopProgressAnimation() {}
};

enum class DVYLoginFlowStep {
    Entrance = 0,
    FetchAuthMode,
    EnterPasscode,
    AuthFlowSetup,
    RemoteAuth,
    StashRecoveryData,
    LocalAuthSetup,
    CreateUser,
    LoadUser,
    DeleteUser,
    SwitchUser,
    FinishUp,
};
const char* toString(DVYLoginFlowStep step);  // "LoginFlowStepEntrance" ...

// What a step hands to the next.
struct DVYLoginStepResult {
    std::optional<vorn::Error> userAuthError;
    std::optional<std::uint64_t> userAuthMode;
    std::optional<vorn::Dictionary> remoteAuthResponse;
    std::shared_ptr<vorn::SecretData> password;
    std::shared_ptr<DVYPasscodeVerificationResultResponder> passwordResponder;
};

// Errors of the login service that the flow makes (LYErrorDomain).
enum : std::int64_t {
    DVYLoginErrorOtherService = 8,
    DVYLoginErrorNotManaged = 9,
    DVYLoginErrorNoAlternateIdentifier = 10,
    DVYLoginErrorOnlineAuthenticationRequired = 11,
    DVYLoginErrorNoShortLivedToken = 12,
    DVYLoginErrorSwitchFailed = 13,
    DVYLoginErrorLockedOut = 14,
    DVYLoginErrorUserLimit = 15,
    DVYLoginErrorIncompatibleAccount = 16,
    DVYLoginErrorCannotCreateUser = 17,
    DVYLoginErrorBackOff = 18,
    DVYLoginErrorNewUserNetwork = 19,
    DVYLoginErrorInvalidAccountName = DVYLoginErrorCannotCreateUser,
    DVYLoginErrorUnknownAuthMode = 22,
    DVYLoginErrorServerRequestFailed = 23,
    DVYLoginErrorPasscodeResetForCurrentUser = 24,
};

class DVYAuthenticationController : public std::enable_shared_from_this<DVYAuthenticationController> {
public:
    using Completion = std::function<void(std::optional<vorn::Error>)>;
    static DVYAuthenticationController& sharedController();
    // Tests: a controller over fakes whose queue may be the main queue.
    DVYAuthenticationController(std::shared_ptr<DVYLoginFlowServices> services, std::shared_ptr<vorn::DispatchQueue> queue);

    void setDelegate(std::weak_ptr<DVYAuthenticationControllerDelegate> delegate);
    void setNavigationController(std::shared_ptr<DVYNavigationHost> navigation);

    // Entry points.
    void startLoginFlowForUser(const vorn::UMUser& user, std::string studentIdentifier = {});
    // A roster student or a new login-service user: the error (17) when its name is not a valid account name.
    std::optional<vorn::Error> startLoginFlowForUser(const LYUser& user);
    void startLoginFlowForAnonymousTemporaryUserWithResultResponder(std::shared_ptr<DVYPasscodeVerificationResultResponder> responder);
    void authenticateWithUser(const vorn::UMUser& user, vorn::SecretData password, Completion completion,
                              std::string studentIdentifier = {});
    void authenticateWithUser(std::shared_ptr<LYUser> user, vorn::SecretData password, Completion completion);  // from lobbyd
    void createAndLoginLocalUserWithUsername(std::string username, vorn::SecretData password, Completion completion);
    void fetchAuthModeIfNeededWithUser(const vorn::UMUser& user, std::function<void(std::uint64_t, std::optional<vorn::Error>)> completion);

    // Texts and alerts for errors.
    std::optional<std::string> errorMessageForError(const vorn::Error& error);
    std::string alertMessageForAuthError(const vorn::Error& error);

    // Account names: trimmed; 1-255 bytes of printable UTF-8 without '/', ':' or
    // control characters, not "." or ".." (nullopt otherwise).
    static std::optional<std::string> sanitizedAccountName(std::string_view typed);
    static std::int64_t passcodeTypeFromPasscode(const vorn::SecretData& passcode);
    static bool isNetworkError(const vorn::Error& error);

    // Records (also used by tests).
    DVYAuthenticateEnvironment createInitialEnvironment();
    std::shared_ptr<DVYAuthenticateConfiguration> createInitialConfigurationForUser(const vorn::UMUser& user);
    std::shared_ptr<DVYAuthenticateConfiguration> createInitialConfigurationForLocalUser(const std::string& username,
                                                                                         const std::string& altACCN,
                                                                                         std::optional<vorn::SecretData> password,
                                                                                         const std::string& givenName,
                                                                                         bool isTemporarySession);
    bool canLocallyAuthUserWithUsername(const std::string& username);

    // The device user of that name, as the platform knows it.
    std::optional<vorn::UMUser> deviceUserForUsername(const std::string& username) { return services_->userForUsername(username); }

    double timeoutInterval() const;
    bool isPresentingFedAuthPrompt() const;

private:
    using Config = std::shared_ptr<DVYAuthenticateConfiguration>;
    using Env = DVYAuthenticateEnvironment;
    using Step = DVYLoginFlowStep;
    using StepCompletion = std::function<void(DVYLoginStepResult)>;

    void kickOff(Step step, const Config& configuration, const Env& environment);
    void stepFinished(Step step, DVYLoginStepResult result, const Config& configuration, const Env& environment);
    void terminate(Step step, std::optional<vorn::Error> error, const Config& configuration, const Env& environment,
                   std::optional<vorn::Error> completionError = std::nullopt);
    void go(Step next, const Config& configuration, const Env& environment) { kickOff(next, configuration, environment); }

    void presentPasscodeScreen(const Config& configuration, const Env& environment);
    void startAuthModeFetchWithWatchdog(const Config& configuration, StepCompletion completion);
    void startRemoteAuthWithWatchdog(const Config& configuration, StepCompletion completion);
    void growTimeoutInterval();

    std::optional<vorn::Error> updateConfigurationWithFetchAuthModeResult(const Config& configuration, const DVYLoginStepResult& result);
    void updateUserHasManagedCredentialsInfo(const Config& configuration);
    std::optional<vorn::Error> checkRemoteAnswer(const vorn::Dictionary& response);
    void analyzeRemoteAuthResult(const vorn::Dictionary& response, const Config& configuration);
    void stepSixLocalAuthSetup(const Config& configuration, StepCompletion completion);
    void createUser(const Config& configuration, StepCompletion completion);
    void createTemporaryPreferencesToSetIfNeeded(const Config& configuration);
    void updateUserPasscodeLockGracePeriod(const Config& configuration);
    void switchUser(const Config& configuration, StepCompletion completion);

    void handleAuthenticationError(const vorn::Error& error, const Config& configuration, Step step);
    vorn::Error translateErrorToLYErrorIfNeeded(const vorn::Error& error);
    void presentAlertForError(const vorn::Error& error, const Config& configuration);
    void startProgressAnimation();
    void stopProgressAnimation();
    void authBegan();
    void authEnded();
    void regressionDelay(const char* key);
    void callDelegate(std::function<void(DVYAuthenticationControllerDelegate&)> call);
    std::shared_ptr<DVYAuthenticationControllerDelegate> delegate() const;

    std::shared_ptr<DVYLoginFlowServices> services_;
    std::shared_ptr<vorn::DispatchQueue> queue_;
    mutable std::mutex mutex_;  // guards what more than one thread touches
    bool isPresentingFedAuthPrompt_ = false;
    std::weak_ptr<DVYAuthenticationControllerDelegate> delegate_;
    std::shared_ptr<DVYNavigationHost> navigation_;
    std::map<std::string, std::uint64_t> authModeCache_;
    double timeoutInterval_ = 10.0;
};
