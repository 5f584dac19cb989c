// Fakes of the login flow's platform: an account service, a manager, a stash
// and a screen, each answering as a test scripts it and recording its calls.
#pragma once

#include "DVYAuthenticationController.h"
#include "Lobby/LYError.h"
#include "Users/UMUserManager.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace dvytest {

inline vorn::Error accountError(std::int64_t code) { return vorn::Error(vorn::kAccountErrorDomain, code); }

inline vorn::Dictionary managedAnswer() {
    return vorn::Dictionary{{vorn::kAccountSecurityLevelKey, 5}, {vorn::kAccountAlternateIdentifierKey, "000123.abc"},
                            {vorn::kAccountShortLivedTokenKey, "token"}, {vorn::kAccountFirstNameKey, "Alice"}, {vorn::kAccountLastNameKey, "Liddell"}};
}

class FakeLoginServices final : public DVYLoginFlowServices {
public:
    std::vector<std::string> calls;
    std::map<std::string, vorn::UMUser> users;
    std::optional<vorn::UMUser> current = vorn::UMUser(1, "loginwindow", "Login", true);
    // Scripted answers; a missing answer (answer* false) keeps the reply for later.
    bool answerModeFetch = true;
    std::uint64_t mode = 1;
    std::optional<vorn::Error> modeError;
    bool answerAuth = true;
    std::optional<vorn::Dictionary> response = managedAnswer();
    std::optional<vorn::Error> authError;
    std::function<void(std::uint64_t, std::optional<vorn::Error>)> pendingModeReply;
    std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> pendingAuthReply;
    SecondaryInterface secondary;
    std::string authPassword;  // the password of the last authentication, for tests that type one
    std::deque<std::optional<vorn::Error>> createErrors;
    std::optional<vorn::Error> loadError, deleteError, switchError, stashError;
    std::optional<vorn::UMUser> cleanUser;
    double backOff = 0;
    bool reachable = true, internal = false;
    std::map<std::string, vorn::Value> defaults;
    vorn::Date clock = vorn::Date(800000000.0);
    std::vector<std::optional<std::string>> activeStudents;
    std::optional<vorn::Dictionary> savedPreferences;
    bool interactionHeld = false;  // a reason held, as the gate keeps it

    void fetchAuthMode(const std::string&, std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) override {
        calls.push_back("fetchAuthMode");
        if (answerModeFetch) reply(mode, modeError);
        else pendingModeReply = std::move(reply);
    }
    void authenticate(const DVYInAppAuthenticationRequest& request, SecondaryInterface s,
                      std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) override {
        calls.push_back(std::string("authenticate") + (request.password ? " with password" : ""));
        if (request.password) authPassword.assign(reinterpret_cast<const char*>(request.password->bytes().data()), request.password->size());
        secondary = std::move(s);
        if (answerAuth) reply(response, authError);
        else pendingAuthReply = std::move(reply);
    }
    void stashRecoveryData(const std::string&, const vorn::Dictionary&, ErrorCompletion completion) override {
        calls.push_back("stash");
        completion(stashError);
    }
    std::optional<vorn::UMUser> currentUser() override { return current; }
    std::optional<vorn::UMUser> userForUsername(const std::string& name) override {
        auto it = users.find(name);
        return it == users.end() ? std::nullopt : std::optional<vorn::UMUser>(it->second);
    }
    double passcodeBackOffInterval(const std::string&) override { return backOff; }
    void commitChanges(const vorn::UMUser& user) override {
        calls.push_back("commit");
        users[user.name] = user;
    }
    void createUser(const vorn::UMUser& user, const vorn::SecretData*, std::function<void(vorn::Expected<vorn::UMUser>)> completion) override {
        calls.push_back("create");
        std::optional<vorn::Error> error;
        if (!createErrors.empty()) {
            error = createErrors.front();
            createErrors.pop_front();
        }
        if (error) return completion(vorn::makeUnexpected(*error));
        vorn::UMUser made = user;
        made.uid = 600;
        users[user.name] = made;
        completion(made);
    }
    void loadUser(const vorn::UMUser&, const vorn::SecretData*, ErrorCompletion completion) override {
        calls.push_back("load");
        auto error = loadError;
        loadError.reset();  // a recreated user loads
        completion(error);
    }
    void deleteUser(const vorn::UMUser& user, ErrorCompletion completion) override {
        calls.push_back("delete " + user.name);
        if (!deleteError) users.erase(user.name);
        completion(deleteError);
    }
    void disableUser(const vorn::UMUser& user) override { calls.push_back("disable " + user.name); }
    void switchToUser(bool direct, const vorn::UMUser&, const vorn::SecretData*, vorn::Dictionary, vorn::Dictionary,
                      ErrorCompletion completion) override {
        calls.push_back(direct ? "directSwitch" : "switch");
        completion(switchError);
    }
    void switchToLoginUserWithError(const vorn::Error& e) override { calls.push_back("switchToLoginUserWithError " + std::to_string(e.code)); }
    std::optional<vorn::UMUser> findLeastRecentlyUsedCleanUser() override { return cleanUser; }
    std::int64_t maxNumberOfUsers() override { return 10; }
    std::int64_t userCount() override { return static_cast<std::int64_t>(users.size()); }
    vorn::Date now() override { return clock; }
    bool isInternetReachable() override { return reachable; }
    bool isInternalBuild() override { return internal; }
    std::optional<vorn::Value> defaultsValue(const std::string& key) override {
        auto it = defaults.find(key);
        return it == defaults.end() ? std::nullopt : std::optional<vorn::Value>(it->second);
    }
    std::uint64_t passcodeLockGracePeriod() override { return 300; }
    std::optional<std::vector<std::string>> loginUserLanguages() override { return std::vector<std::string>{"en"}; }
    std::string currentLocaleIdentifier() override { return "en_GB"; }
    std::string localizedString(const std::string& key) override { return key; }
    std::optional<std::string> localizedModelName() override { return modelName; }
    std::optional<std::string> modelName = "Vessa";
    void setAllApplicationsProgress(bool on) override { calls.push_back(on ? "progress on" : "progress off"); }
    void tracePoint(int) override {}
    void setActiveStudentIdentifier(std::optional<std::string> identifier, ErrorCompletion completion) override {
        activeStudents.push_back(identifier);
        completion(std::nullopt);
    }
    void savePreferences(const vorn::Dictionary& preferences, const vorn::UMUser&) override { savedPreferences = preferences; }
    void setUserInteractionHeld(bool held) override { interactionHeld = held; }
    void delayForRegression(double seconds) override { calls.push_back("delay " + std::to_string(int(seconds))); }
    DVYScreen makeGettingReadyScreen(const vorn::UMUser&, bool) override { return nullptr; }
};

class FakeResponder final : public DVYPasscodeVerificationResultResponder {
public:
    std::vector<std::optional<std::string>> messages;
    std::vector<double> backOffs;
    void passcodeVerificationFailedWithErrorMessage(std::optional<std::string> message) override { messages.push_back(message); }
    void startPasscodeVerificationBackoff(double seconds) override { backOffs.push_back(seconds); }
};

// A screen that takes the password when asked, or cancels, as scripted.
class FakePasswordScreen final : public DVYAuthenticationControllerDelegate {
public:
    enum class Answer { Enter, Cancel, Hold } answer = Answer::Enter;
    std::string password = "1234";
    std::shared_ptr<FakeResponder> responder = std::make_shared<FakeResponder>();
    int presented = 0, cancelled = 0;
    std::function<void()> canceledAction;
    EnteredAction enteredAction;  // kept, so a test can type a password again
    void presentPasscodeViewControllerForUser(const vorn::UMUser&, std::function<void()> didAppear, std::function<void()> canceled,
                                              EnteredAction entered) override {
        ++presented;
        didAppear();
        canceledAction = canceled;
        enteredAction = entered;
        if (answer == Answer::Enter) entered(vorn::SecretData::fromString(password), responder);
        if (answer == Answer::Cancel) canceled();
    }
    bool respondsToAuthenticationCanceled() const override { return true; }
    void authenticationCanceled() override { ++cancelled; }
};

}  // namespace dvytest
