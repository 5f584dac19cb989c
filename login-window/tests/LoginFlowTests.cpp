// The login state machine against fakes, on the manual clock: its transition
// table, the watchdogs, the records it makes and the texts of its errors.
#include "DVYAggregateLogger.h"
#include "DVYAuthenticationController.h"
#include "Foundation/TestRunLoop.h"
#include "LoginFlowFakes.h"
#include "Lobby/LobbyKit.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using dvytest::accountError;
using dvytest::FakeLoginServices;
using dvytest::FakePasswordScreen;

constexpr double kDay = 86400.0;
const char* const kManager = vorn::kUserManagerErrorDomain;

class LoginFlow : public ::testing::Test {
public:
    vorn::TestRunLoop loop;
    vorn::LogCapture log{vorn::LogLevel::Debug};
    std::shared_ptr<FakeLoginServices> services = std::make_shared<FakeLoginServices>();
    std::shared_ptr<FakePasswordScreen> screen = std::make_shared<FakePasswordScreen>();
    std::shared_ptr<DVYAuthenticationController> controller;

    void SetUp() override {
        // The controller's queue is the main queue here, so every step runs on the test's loop.
        std::shared_ptr<vorn::DispatchQueue> main(std::shared_ptr<void>(), &vorn::DispatchQueue::main());
        controller = std::make_shared<DVYAuthenticationController>(services, main);
        controller->setDelegate(screen);
    }

    vorn::UMUser deviceUser(const std::string& name, std::optional<double> daysSinceRemoteAuth) {
        vorn::UMUser user(501, name, name);
        user.hasManagedCredentials = daysSinceRemoteAuth.has_value();
        if (daysSinceRemoteAuth) user.lastRemoteAuthDate = services->clock.addingTimeInterval(-*daysSinceRemoteAuth * kDay);
        services->users[name] = user;
        return user;
    }

    std::vector<int> steps() const {
        static const char* const names[] = {"Entrance", "FetchAuthMode", "EnterPasscode", "AuthFlowSetup", "RemoteAuth", "StashRecoveryData",
                                            "LocalAuthSetup", "CreateUser", "LoadUser", "DeleteUser", "SwitchUser", "FinishUp"};
        std::vector<int> started;
        for (const auto& m : log.messages())
            for (int i = 0; i < 12; ++i)
                if (m == std::string("Step started: LoginFlowStep") + names[i]) started.push_back(i);
        return started;
    }
    // "ok", "none" (ended without error), or "<domain> <code>".
    std::string outcome() const {
        for (const auto& m : log.messages()) {
            if (m == "User log-in flow completed") return "ok";
            if (m.starts_with("User login failed due to error: ")) {
                std::smatch match;
                if (std::regex_search(m, match, std::regex("Domain=(\\S+) Code=(-?\\d+)"))) return match[1].str() + " " + match[2].str();
                return "none";
            }
        }
        return "running";
    }
};

struct Row {
    const char* line;  // finished step, condition -> next
    std::function<void(LoginFlow&, FakeLoginServices&, FakePasswordScreen&)> setup;
    enum Entry { Chosen, WithPassword, Local } entry;
    std::vector<int> steps;
    std::string outcome;
};

TEST_F(LoginFlow, TransitionTable) {
    auto none = [](LoginFlow&, FakeLoginServices&, FakePasswordScreen&) {};
    const std::string ly = LYErrorDomain;
    const Row rows[] = {
        {"0 -> 1; 1 no error -> 2; 2 -> 3; 3 -> 4; 4 managed answer -> 5; 5 -> 6; 6 new -> 7; 7 -> 8; 8 -> 10; 10 -> 11; 11 -> end", none,
         Row::Chosen, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}, "ok"},
        {"1 network error, user exists -> terminate 11",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) { t.deviceUser("alice", std::nullopt); s.modeError = accountError(-7029); },
         Row::Chosen, {0, 1}, ly + " 11"},
        {"1 network error, new user -> terminate 19", [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.modeError = accountError(-7005); },
         Row::Chosen, {0, 1}, ly + " 19"},
        {"1 network error, local login allowed -> mode 1, step 2",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             t.deviceUser("alice", 6.0);
             s.modeError = accountError(-7029);
             s.authError = accountError(-7029);
         },
         Row::Chosen, {0, 1, 2, 3, 4, 6, 8, 10, 11}, "ok"},
        {"1 mode 0 -> terminate 22", [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.mode = 0; }, Row::Chosen, {0, 1}, ly + " 22"},
        {"2 mode neither 1 nor 2 -> terminate 22", [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.mode = 7; }, Row::Chosen,
         {0, 1, 2}, ly + " 22"},
        {"2 mode 2 -> 3 without a password screen", [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.mode = 2; }, Row::Chosen,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}, "ok"},
        {"2 cancelled -> terminate without error",
         [](LoginFlow&, FakeLoginServices&, FakePasswordScreen& p) { p.answer = FakePasswordScreen::Answer::Cancel; }, Row::Chosen, {0, 1, 2},
         "none"},
        {"3 local only (internal build) -> 6",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) {
             s.internal = true;
             s.defaults["DVYLocalAuthOnly"] = vorn::Value(true);
         },
         Row::Chosen, {0, 1, 2, 3, 6, 7, 8, 10, 11}, "ok"},
        {"3 local only on a customer build is ignored -> 4",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.defaults["DVYLocalAuthOnly"] = vorn::Value(true); }, Row::Chosen,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}, "ok"},
        {"4 security level 4 -> terminate 9",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.response->set(vorn::kAccountSecurityLevelKey, 4); }, Row::WithPassword,
         {3, 4}, ly + " 9"},
        {"4 no alternate identifier -> terminate 10",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.response->erase(vorn::kAccountAlternateIdentifierKey); },
         Row::WithPassword, {3, 4}, ly + " 10"},
        {"4 no short-lived token -> terminate 12",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.response->set(vorn::kAccountShortLivedTokenKey, 42); }, Row::WithPassword,
         {3, 4}, ly + " 12"},
        {"4 network error, local login allowed -> 6",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             t.deviceUser("alice", 6.9);
             s.authError = accountError(-7029);
         },
         Row::WithPassword, {3, 4, 6, 8, 10, 11}, "ok"},
        {"4 network error, first login -> terminate 11",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.authError = accountError(-7005); }, Row::WithPassword, {3, 4},
         ly + " 11"},
        {"4 network error, last remote login 7 days ago -> terminate 11",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             t.deviceUser("alice", 7.0);
             s.authError = accountError(-7029);
         },
         Row::WithPassword, {3, 4}, ly + " 11"},
        {"4 network error, last remote login in the future -> terminate 11",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             t.deviceUser("alice", -1.0);
             s.authError = accountError(-7029);
         },
         Row::WithPassword, {3, 4}, ly + " 11"},
        {"4 other error -> terminate with it",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.authError = accountError(-7018); }, Row::WithPassword, {3, 4},
         std::string(vorn::kAccountErrorDomain) + " -7018"},
        {"4 passcode back-off -> terminate 18 without a server request",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             t.deviceUser("alice", 1.0);
             s.backOff = 300;
         },
         Row::WithPassword, {3, 4}, ly + " 18"},
        {"5 stash error is only logged -> 6",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.stashError = vorn::Error("backup", 1); }, Row::WithPassword,
         {3, 4, 5, 6, 7, 8, 10, 11}, "ok"},
        {"5 auditor -> 6 without a stash",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.response->set(vorn::kAccountAuditLoginKey, true); }, Row::WithPassword,
         {3, 4, 5, 6, 7, 8, 10, 11}, "ok"},
        {"6 passcode reset for the current user -> terminate 24",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             s.current = t.deviceUser("alice", 1.0);
             s.response->set(vorn::kAccountPasscodeResetRequiredKey, true);
         },
         Row::WithPassword, {3, 4, 5, 6}, ly + " 24"},
        {"6 existing user -> 8", [](LoginFlow& t, FakeLoginServices&, FakePasswordScreen&) { t.deviceUser("alice", 1.0); }, Row::WithPassword,
         {3, 4, 5, 6, 8, 10, 11}, "ok"},
        {"7 error, a clean user -> evict, 7 again once",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) {
             s.createErrors = {vorn::Error(kManager, 16)};
             s.cleanUser = vorn::UMUser(700, "clean", "Clean");
         },
         Row::WithPassword, {3, 4, 5, 6, 7, 7, 8, 10, 11}, "ok"},
        {"7 error again after eviction -> terminate",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) {
             s.createErrors = {vorn::Error(kManager, 16), vorn::Error(kManager, 16)};
             s.cleanUser = vorn::UMUser(700, "clean", "Clean");
         },
         Row::WithPassword, {3, 4, 5, 6, 7, 7}, ly + " 15"},
        {"7 error, no clean user -> terminate 17",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.createErrors = {vorn::Error(kManager, 2)}; }, Row::WithPassword,
         {3, 4, 5, 6, 7}, ly + " 17"},
        {"8 error after local authentication -> terminate with it",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.loadError = vorn::Error(kManager, 3); }, Row::Local, {6, 7, 8},
         std::string(kManager) + " 3"},
        {"8 error for the current user -> terminate 24",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             s.current = t.deviceUser("alice", 1.0);
             s.loadError = vorn::Error(kManager, 3);
         },
         Row::WithPassword, {3, 4, 5, 6, 8}, ly + " 24"},
        {"8 error after remote authentication -> 9; 9 -> 7; 7 -> 8",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             t.deviceUser("alice", 1.0);
             s.loadError = vorn::Error(kManager, 3);
         },
         Row::WithPassword, {3, 4, 5, 6, 8, 9, 7, 8, 10, 11}, "ok"},
        {"9 error -> terminate with it",
         [](LoginFlow& t, FakeLoginServices& s, FakePasswordScreen&) {
             t.deviceUser("alice", 1.0);
             s.loadError = vorn::Error(kManager, 3);
             s.deleteError = vorn::Error(kManager, 9);
         },
         Row::WithPassword, {3, 4, 5, 6, 8, 9}, std::string(kManager) + " 9"},
        {"10 error -> terminate 13",
         [](LoginFlow&, FakeLoginServices& s, FakePasswordScreen&) { s.switchError = vorn::Error(kManager, 1); }, Row::Local, {6, 7, 8, 10},
         ly + " 13"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        services = std::make_shared<FakeLoginServices>();
        screen = std::make_shared<FakePasswordScreen>();
        SetUp();
        log.clear();
        row.setup(*this, *services, *screen);
        std::optional<std::optional<vorn::Error>> completed;
        auto done = [&completed](std::optional<vorn::Error> error) { completed = std::move(error); };
        switch (row.entry) {
        case Row::Chosen: controller->startLoginFlowForUser(vorn::UMUser(0, "alice", "Alice"), "s1"); break;
        case Row::WithPassword: controller->authenticateWithUser(vorn::UMUser(0, "alice", "Alice"), vorn::SecretData::fromString("1234"), done); break;
        case Row::Local: controller->createAndLoginLocalUserWithUsername("alice", vorn::SecretData::fromString("pw"), done); break;
        }
        loop.runUntilIdle();
        EXPECT_EQ(steps(), row.steps);
        EXPECT_EQ(outcome(), row.outcome);
        if (row.entry != Row::Chosen) {
            EXPECT_TRUE(completed.has_value()) << "the completion runs once at the end";
        }
        EXPECT_FALSE(services->interactionHeld) << "the hold of user interaction is released";
    }
}

TEST_F(LoginFlow, ModeFetchWatchdogGrowsTheIntervalAndDropsALateAnswer) {
    services->answerModeFetch = false;
    controller->startLoginFlowForUser(vorn::UMUser(0, "alice", "Alice"));
    loop.runUntilIdle();
    EXPECT_EQ(controller->timeoutInterval(), 10.0);
    loop.advanceBy(10.0);
    // The watchdog answered {0, -7005}: a network error for a new user ends with 19.
    EXPECT_EQ(outcome(), std::string(LYErrorDomain) + " 19");
    EXPECT_EQ(controller->timeoutInterval(), 20.0);
    services->pendingModeReply(1, std::nullopt);  // late: dropped
    loop.runUntilIdle();
    EXPECT_EQ(steps(), (std::vector<int>{0, 1}));

    // Each expiry adds 10 s up to 30; only a start without network sets it back.
    for (auto [name, expected] : {std::pair{"carol", 30.0}, std::pair{"dave", 30.0}}) {
        log.clear();
        controller->startLoginFlowForUser(vorn::UMUser(0, name, name));
        loop.runUntilIdle();
        loop.advanceBy(controller->timeoutInterval());
        EXPECT_EQ(controller->timeoutInterval(), expected);
    }
    services->reachable = false;
    controller->startLoginFlowForUser(vorn::UMUser(0, "bob", "Bob"));
    loop.runUntilIdle();
    EXPECT_EQ(controller->timeoutInterval(), 10.0);
}

TEST_F(LoginFlow, RemoteWatchdogWaitsWhileTheServicesOwnInterfaceShows) {
    services->answerAuth = false;
    controller->authenticateWithUser(vorn::UMUser(0, "alice", "Alice"), vorn::SecretData::fromString("1234"), nullptr);
    loop.runUntilIdle();
    services->secondary.willBegin();
    loop.runUntilIdle();
    loop.advanceBy(25.0);  // two intervals pass while the student uses the service's screens
    EXPECT_EQ(outcome(), "running");
    services->secondary.didEnd();
    loop.runUntilIdle();
    loop.advanceBy(10.0);
    EXPECT_EQ(outcome(), std::string(LYErrorDomain) + " 11");  // timed out: -7005, a first login
    services->pendingAuthReply(dvytest::managedAnswer(), std::nullopt);
    loop.runUntilIdle();
    EXPECT_TRUE(log.contains("Remote auth was overridden"));
    EXPECT_EQ(steps(), (std::vector<int>{3, 4}));
}

TEST_F(LoginFlow, PasswordScreenSetsAndCancellingClearsTheActiveStudentAndTellsTheCaller) {
    screen->answer = FakePasswordScreen::Answer::Cancel;
    controller->startLoginFlowForUser(vorn::UMUser(0, "alice", "Alice"), "s1");
    loop.runUntilIdle();
    EXPECT_EQ(services->activeStudents, (std::vector<std::optional<std::string>>{"s1", std::nullopt}));
    EXPECT_EQ(screen->cancelled, 1);
    EXPECT_TRUE(screen->responder->messages.empty()) << "no alert, no message for a cancel";
}

TEST_F(LoginFlow, FailuresReachThePasswordScreensResponder) {
    struct Case {
        const char* name;
        std::function<void(LoginFlow&)> setup;
        std::optional<std::string> message;
        std::optional<double> backOff;
    };
    const Case cases[] = {
        {"manager 4: locked out", [](LoginFlow& t) { t.deviceUser("alice", 1.0); t.services->authError = accountError(-7029); t.services->loadError = vorn::Error(kManager, 4); },
         "ACCOUNT_LOCKOUT_HINT", std::nullopt},
        {"manager 6: back-off", [](LoginFlow& t) {
             t.deviceUser("alice", 1.0);
             t.services->authError = accountError(-7029);
             t.services->loadError = vorn::Error(kManager, 6, vorn::Dictionary{{"UMPasscodeBackOffInterval", 300.0}});
         },
         std::nullopt, 300.0},
        {"user cancelled the service's interface", [](LoginFlow& t) { t.services->authError = accountError(-7003); }, std::nullopt, std::nullopt},
        {"no row, online", [](LoginFlow& t) { t.services->authError = vorn::Error("other", 5); }, std::nullopt, std::nullopt},
        {"no row, offline", [](LoginFlow& t) { t.services->authError = vorn::Error("other", 5); t.services->reachable = false; },
         "OFFLINE_PASSWORD_HINT", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services = std::make_shared<FakeLoginServices>();
        screen = std::make_shared<FakePasswordScreen>();
        SetUp();
        c.setup(*this);
        controller->startLoginFlowForUser(vorn::UMUser(0, "alice", "Alice"));
        loop.runUntilIdle();
        const auto& r = *screen->responder;
        if (c.backOff) {
            EXPECT_EQ(r.backOffs, std::vector<double>{*c.backOff});
        } else if (std::string(c.name) == "user cancelled the service's interface") {
            EXPECT_TRUE(r.messages.empty() || r.messages == std::vector<std::optional<std::string>>{std::nullopt});
        } else {
            EXPECT_EQ(r.messages, std::vector<std::optional<std::string>>{c.message});
        }
    }
}

// The password screen stays after a wrong password and hands its keypad back: the next
// password it takes goes on with the same login, from authentication to the switch.
TEST_F(LoginFlow, APasswordTypedAgainAfterAWrongOneLogsTheUserIn) {
    screen->answer = FakePasswordScreen::Answer::Hold;
    services->authError = accountError(vorn::kAccountErrorIncorrectCredentials);
    controller->startLoginFlowForUser(vorn::UMUser(0, "alice", "Alice"), "s1");
    loop.runUntilIdle();
    ASSERT_TRUE(screen->enteredAction);
    screen->enteredAction(vorn::SecretData::fromString("wrong"), screen->responder);
    loop.runUntilIdle();
    EXPECT_EQ(screen->responder->messages.size(), 1u) << "the failure reached the screen";
    EXPECT_EQ(services->authPassword, "wrong");
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "switch"), 0);

    services->authError.reset();
    log.clear();
    screen->enteredAction(vorn::SecretData::fromString("right"), screen->responder);
    loop.runUntilIdle();
    EXPECT_EQ(services->authPassword, "right");
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "switch"), 1);
    EXPECT_EQ(outcome(), "ok");
    EXPECT_EQ(screen->presented, 1) << "no second password screen";
    EXPECT_FALSE(services->interactionHeld) << "the interaction reason of the first try was given back";
}

TEST_F(LoginFlow, ErrorTextsAndAccountNames) {
    auto text = [this](std::int64_t code) { return controller->errorMessageForError(LYError::errorWithCode(code)).value_or("(none)"); };
    EXPECT_EQ(text(15), "USER_LIMIT_REACHED_VESSA");
    services->modelName.reset();
    EXPECT_EQ(text(15), "USER_LIMIT_REACHED_GENERIC");
    EXPECT_EQ(text(11), "ONLINE_AUTHENTICATION_REQUIRED_GENERIC");
    EXPECT_EQ(text(17), "CANNOT_CREATE_USER");
    EXPECT_EQ(controller->errorMessageForError(accountError(-7003)), std::nullopt);

    const std::pair<const char*, std::int64_t> passcodes[] = {{"1234", 0}, {"123456", 1}, {"12345", 2}, {"12a4", 3}};
    for (auto [passcode, type] : passcodes)
        EXPECT_EQ(DVYAuthenticationController::passcodeTypeFromPasscode(vorn::SecretData::fromString(passcode)), type) << passcode;

    EXPECT_EQ(DVYAuthenticationController::sanitizedAccountName(" \talice@school.example\t "), "alice@school.example");
    for (const char* bad : {"", "  ", ".", "..", "a/b", "a:b", "a\x01", "\xC3", "\xC0\xAF"})
        EXPECT_EQ(DVYAuthenticationController::sanitizedAccountName(bad), std::nullopt) << bad;
    EXPECT_EQ(DVYAuthenticationController::sanitizedAccountName(std::string(256, 'a')), std::nullopt);
}

TEST_F(LoginFlow, RecordsOfANewLogin) {
    deviceUser("recent", 6.0);
    deviceUser("stale", 7.0);
    auto recent = controller->createInitialConfigurationForUser(services->users["recent"]);
    EXPECT_EQ(recent->authMode(), 1u);
    EXPECT_TRUE(recent->canLoginWithLocalAuthOnly());
    EXPECT_TRUE(recent->userAlreadyExist());
    auto stale = controller->createInitialConfigurationForUser(services->users["stale"]);
    EXPECT_EQ(stale->authMode(), 0u);
    EXPECT_FALSE(stale->canLoginWithLocalAuthOnly());

    services->defaults["DVYBypassSetupAssistant"] = vorn::Value(true);
    EXPECT_FALSE(controller->createInitialConfigurationForUser(services->users["stale"])->shouldBypassSetupAssistant());
    services->internal = true;
    EXPECT_TRUE(controller->createInitialConfigurationForUser(services->users["stale"])->shouldBypassSetupAssistant());

    auto guest = controller->createInitialConfigurationForLocalUser(LYAnonymousUserUsernameKey, "uuid", std::nullopt, "GUEST", true);
    EXPECT_FALSE(guest->hasPasscode());
    EXPECT_TRUE(guest->isTemporarySession());
    EXPECT_TRUE(guest->user().isAuditor);
    EXPECT_TRUE(guest->user().isTransient);

    guest->setPasscode(vorn::SecretData::fromString("1234"));
    ASSERT_NE(guest->passcodeData(), nullptr);
    guest->setPasscode(std::nullopt);
    EXPECT_EQ(guest->passcodeData(), nullptr);
}

TEST_F(LoginFlow, RegressionDelaysActOnlyOnInternalBuilds) {
    services->defaults["DVYCreateLocalAuthRegression"] = vorn::Value(2.0);
    controller->createAndLoginLocalUserWithUsername("alice", vorn::SecretData::fromString("pw"), nullptr);
    loop.runUntilIdle();
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "delay 2"), 0);
    services->internal = true;
    controller->createAndLoginLocalUserWithUsername("bob", vorn::SecretData::fromString("pw"), nullptr);
    loop.runUntilIdle();
    EXPECT_EQ(std::count(services->calls.begin(), services->calls.end(), "delay 2"), 1);
}

TEST_F(LoginFlow, AServerLanguageBecomesTheUsersPreferencesAndNoPasswordIsLogged) {
    vorn::Dictionary language{{"QuorvinLanguages", vorn::Array{"fr", 7}}, {"QuorvinLocale", "fr_FR"}, {"Evil", "x"}};
    services->response->set(vorn::kAccountConfigurationInfoKey, vorn::Dictionary{{"com.quorvin.tessik.config.Language", language}});
    controller->authenticateWithUser(vorn::UMUser(0, "alice", "Alice"), vorn::SecretData::fromString("s3cr3t-pw"), nullptr);
    loop.runUntilIdle();
    ASSERT_TRUE(services->savedPreferences);
    EXPECT_EQ(*services->savedPreferences, (vorn::Dictionary{{"QuorvinLanguages", vorn::Array{"fr"}}, {"QuorvinLocale", "fr_FR"}}));
    EXPECT_EQ(services->users["alice"].displayName, "Alice Liddell");  // names from the server
    for (const auto& m : log.messages()) EXPECT_EQ(m.find("s3cr3t"), std::string::npos) << m;
}

}  // namespace

#include "DVYHeadlessNavigationHost.h"
#include "DVYSignInController.h"
#include "DVYUIUpdateSupport.h"

namespace {

TEST_F(LoginFlow, SignInHoldsViewUpdatesUntilItsFailureAlertIsDismissed) {
    DVYUIUpdateSupport::reset();
    DVYHeadlessNavigationHost navigation;
    DVYSignInController signIn(*controller, &navigation);
    auto& gate = DVYUIUpdateSupport::sharedInstance();
    struct Case {
        const char* name;
        std::optional<vorn::Error> serverError;
        bool alert;
    };
    const Case cases[] = {
        {"success", std::nullopt, false},
        {"a failure with the server's message", vorn::Error(vorn::kAccountErrorDomain, -7034, vorn::Dictionary{{vorn::kLocalizedDescriptionKey, "Wrong password."}}), true},
        {"a failure without a message", vorn::Error(vorn::kAccountErrorDomain, vorn::kAccountErrorSecondaryInterfaceCancelled), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services->authError = c.serverError;
        navigation.okActions.clear();
        log.clear();
        std::optional<std::optional<vorn::Error>> completed;
        signIn.loginWithUsername("newcomer", vorn::SecretData::fromString("1234"), [&](std::optional<vorn::Error> e) { completed = e; });
        EXPECT_TRUE(gate.isViewUpdateDisabled());
        loop.runUntilIdle();
        ASSERT_TRUE(completed.has_value());
        EXPECT_EQ(completed->has_value(), c.serverError.has_value());
        EXPECT_EQ(navigation.okActions.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_TRUE(log.contains("Alert: : Wrong password."));
            EXPECT_TRUE(gate.isViewUpdateDisabled()) << "held until OK";
            navigation.okActions.front()();
        }
        EXPECT_FALSE(gate.isViewUpdateDisabled());
    }
    DVYUIUpdateSupport::reset();
}

}  // namespace

#include "DVYLoginFlowServices_Vorn.h"
#include "Kernel/KernelTrace.h"

namespace {
TEST(LoginTracePoints, TheDevicesTracePointsReachATraceRecorder) {
    vorn::KernelTraceCapture capture;
    DVYLoginFlowServices_Vorn services;
    for (int step : {1, 2, 8, 10}) services.tracePoint(step);
    EXPECT_EQ(capture.codes(), (std::vector<std::uint32_t>{0x2BAD0004, 0x2BAD0008, 0x2BAD0020, 0x2BAD0028}));
}
}  // namespace
