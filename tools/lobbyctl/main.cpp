// lobbyctl: drive the login service and the user manager from a shell.
#include "Accounts/AccountAuthentication.h"
#include "Accounts/AccountStore.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/UUID.h"
#include "Foundation/JSON.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SecretData.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPExportedObject.h"
#include "Lobby/LYError.h"
#include "Lobby/LobbyKit.h"
#include "Log/Log.h"
#include "Users/UMPasscodeBackOff.h"
#include "Users/UMUserManager.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: lobbyctl [--root DIR] [--timeout S] COMMAND ...\n"
    "\n"
    "Talks to the login service (lobbyd) and the user manager (usermanagerd).\n"
    "Passwords are read from standard input only, one line.\n"
    "\n"
    "commands:\n"
    "  status                          exit 0 once a login window has checked in\n"
    "  choose-user [--student ID] [--class N] [--password-stdin]\n"
    "                                  a daemon-initiated login of a roster student\n"
    "  login-account NAME [--local-only] [--password-stdin]\n"
    "  save-configuration FILE         hand a class configuration (a property-list\n"
    "                                  dictionary) to the login window\n"
    "  save-configuration --archive FILE  hand over FILE's bytes as they are\n"
    "  recent-users                    the device's recent users, as JSON\n"
    "  test-done-popup | test-show-indicator | test-hide-indicator\n"
    "                                  the internal user-switch test calls\n"
    "  users add NAME                  create a device user (password on stdin)\n"
    "  users load NAME                 load a user: checks the password on stdin\n"
    "  users list                      the device users, as JSON\n"
    "  accounts add NAME [--mode N] [--level N] [--identifier ID] [--first NAME]\n"
    "               [--last NAME] [--audit] [--no-token]\n"
    "                                  an account of the simulated account server\n"
    "                                  (password on stdin)\n"
    "  accounts script NAME KEY=VALUE ...  change an account's script (error=-7018,\n"
    "                                  ec=-23101, delay=2.5, mode=2, token=false,\n"
    "                                  KEY=null removes KEY)\n"
    "  accounts federated NAME finish|cancel\n"
    "                                  end the secondary interface a mode-2 account shows\n"
    "  accounts stashed NAME           exit 0 when recovery data is stashed for NAME\n"
    "  window [--fail N]               stand in for the login window: check in with lobbyd and\n"
    "                                  answer its calls, failing the first N chooseUser calls\n"
    "                                  (error LYErrorDomain 8); prints one JSON line per call\n"
    "                                  (the password as \"<private>\"); runs until terminated\n"
    "\n"
    "A failure prints \"error <domain> <code>\" and exits 1; bad usage exits 64.\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 64;
}

int printError(const vorn::Error& error) {
    std::printf("error %s %lld\n", error.domain.c_str(), static_cast<long long>(error.code));
    if (auto interval = error.userInfo.real(vorn::kUMPasscodeBackOffIntervalKey))
        std::printf("interval %g\n", *interval);
    return 1;
}

vorn::SecretData readPassword() {
    std::string line;
    std::getline(std::cin, line);
    auto secret = vorn::SecretData::fromString(line);
    vorn::wipeBytes(line.data(), line.size());
    return secret;
}

struct Waiter {
    double timeout = 20;
    std::optional<int> status;
    int wait() {
        vorn::RunLoop::main().runUntil([this] { return status.has_value(); }, timeout);
        if (!status) {
            std::fputs("lobbyctl: no answer in time\n", stderr);
            return 1;
        }
        return *status;
    }
};

// "true", "false", "null", an integer, a real, or a string.
vorn::Value scriptValue(const std::string& text) {
    if (text == "true") return vorn::Value(true);
    if (text == "false") return vorn::Value(false);
    if (text == "null") return vorn::Value();
    char* end = nullptr;
    long long integer = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == 0) return vorn::Value(static_cast<std::int64_t>(integer));
    double real = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == 0) return vorn::Value(real);
    return vorn::Value(text);
}

int accounts(Waiter& waiter, std::vector<std::string> args);

int callService(Waiter& waiter, const char* service, const std::string& operation, vorn::Dictionary args,
                std::function<int(const vorn::Dictionary&)> onReply = {}) {
    auto connection = vorn::KIPConnection::make(service);
    connection->resume();
    connection->call(operation, std::move(args), [&waiter, onReply](vorn::Expected<vorn::Dictionary> reply) {
        if (!reply) waiter.status = printError(reply.error());
        else if (onReply) waiter.status = onReply(*reply);
        else waiter.status = (std::puts("ok"), 0);
    });
    int status = waiter.wait();
    connection->invalidate();
    return status;
}

// Stands in for the login window: the calls lobbyd passes on are answered and
// printed; only the login service (LYServiceEntitlement) is answered.
int runWindow(int failures) {
    auto connection = vorn::KIPConnection::make(LYLobbyDaemonDoorveyServiceName, vorn::kKIPConnectionPrivileged);
    auto exported = vorn::KIPExportedObject::make();
    auto trusted = [] {
        auto peer = vorn::KIPConnection::current();
        return peer && peer->boolValueForEntitlement(LYServiceEntitlement);
    };
    exported->handle(LYChooseUserOperation, [&failures, trusted](const vorn::Dictionary& args, vorn::KIPReply reply) {
        if (!trusted()) return reply(vorn::makeUnexpected(vorn::Error(LYErrorDomain, LYErrorCodeNoLoginWindow)));
        vorn::Dictionary line{{"event", "chooseUser"}};
        if (auto student = args.string(LYStudentIdentifierKey)) line.set("studentIdentifier", *student);
        if (auto classID = args.string(LYClassIdentifierKey)) line.set("classID", *classID);
        if (args.contains(LYPasswordKey)) line.set("password", "<private>");
        const bool fail = failures > 0;
        if (fail) --failures;
        line.set("answer", fail ? "error" : "ok");
        std::puts(vorn::JSON::encode(vorn::Value(line)).c_str());
        std::fflush(stdout);
        if (fail) return reply(vorn::makeUnexpected(vorn::Error(LYErrorDomain, LYErrorCodeNoLoginWindow)));
        reply(vorn::Dictionary{});
    });
    for (const char* operation : {LYLoginQuorvinIDOperation, LYSaveClassConfigurationOperation}) {
        exported->handle(operation, [operation, trusted](const vorn::Dictionary&, vorn::KIPReply reply) {
            if (!trusted()) return reply(vorn::makeUnexpected(vorn::Error(LYErrorDomain, LYErrorCodeNoLoginWindow)));
            std::puts(vorn::JSON::encode(vorn::Value(vorn::Dictionary{{"event", operation}, {"answer", "ok"}})).c_str());
            std::fflush(stdout);
            reply(vorn::Dictionary{});
        });
    }
    exported->handleMessage(LYCheckedInWithLobbyDMessage, [](const vorn::Dictionary&) {
        std::puts(R"({"event":"checkedIn"})");
        std::fflush(stdout);
    });
    connection->setExportedObject(exported);
    connection->setInvalidationHandler([] { vorn::RunLoop::main().stop(); });
    connection->resume();
    connection->remoteObjectProxy([](const vorn::Error&) { vorn::RunLoop::main().stop(); }).send(LYDoorveyCheckedInMessage);
    vorn::RunLoop::main().run();
    connection->invalidate();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Waiter waiter;
    while (!args.empty() && args[0].starts_with("--")) {
        if (args[0] == "--help" || args[0] == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args.size() < 2) return usage();
        if (args[0] == "--root") vorn::VornRoot::setPath(args[1]);
        else if (args[0] == "--timeout") waiter.timeout = std::stod(args[1]);
        else return usage();
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    const std::string command = args[0];
    args.erase(args.begin());

    if (command == "status") {
        return callService(waiter, LYLobbyDaemonServiceName, LYStatusOperation, {}, [](const vorn::Dictionary& reply) {
            bool checkedIn = reply.boolValue(LYCheckedInKey);
            std::puts(checkedIn ? "checked in" : "no login window");
            return checkedIn ? 0 : 1;
        });
    }
    if (command == "choose-user") {
        vorn::Dictionary call;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--student" && i + 1 < args.size()) call.set(LYStudentIdentifierKey, args[++i]);
            else if (args[i] == "--class" && i + 1 < args.size()) call.set(LYClassIdentifierKey, args[++i]);
            else if (args[i] == "--password-stdin") call.set(LYPasswordKey, readPassword().toData());
            else return usage();
        }
        return callService(waiter, LYLobbyDaemonServiceName, LYChooseUserClientOperation, std::move(call));
    }
    if (command == "login-account") {
        if (args.empty()) return usage();
        vorn::Dictionary call{{LYQuorvinIDKey, args[0]}, {LYLocalLoginOnlyKey, false}};
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--local-only") call.set(LYLocalLoginOnlyKey, true);
            else if (args[i] == "--password-stdin") call.set(LYPasswordKey, readPassword().toData());
            else return usage();
        }
        return callService(waiter, LYLobbyDaemonServiceName, LYLoginAccountOperation, std::move(call));
    }
    if (command == "save-configuration") {
        if (args.empty()) return usage();
        vorn::Dictionary call;
        if (args[0] == "--archive") {
            if (args.size() < 2) return usage();
            auto bytes = vorn::readFile(args[1]);
            if (!bytes) return printError(bytes.error());
            call.set(LYClassConfigurationKey, std::move(*bytes));
        } else {
            auto value = vorn::readPropertyListFile(args[0]);
            if (!value) return printError(value.error());
            if (!value->isDictionary()) {
                std::fprintf(stderr, "lobbyctl: %s is not a dictionary\n", args[0].c_str());
                return 1;
            }
            call.set(LYConfigurationDictionaryKey, *value);
        }
        return callService(waiter, LYLobbyDaemonServiceName, LYSaveConfigurationOperation, std::move(call));
    }
    if (command == "window") {
        int failures = 0;
        if (args.size() == 2 && args[0] == "--fail") {
            char* end = nullptr;
            long n = std::strtol(args[1].c_str(), &end, 10);
            if (!end || *end || n < 0 || n > 1000) return usage();
            failures = int(n);
        } else if (!args.empty()) {
            return usage();
        }
        return runWindow(failures);
    }
    if (command == "recent-users") {
        return callService(waiter, LYLobbyDaemonServiceName, LYRecentUsersOperation, {}, [](const vorn::Dictionary& reply) {
            const vorn::Array* users = reply.array(LYUsersKey);
            std::puts(vorn::JSON::encode(vorn::Value(users ? *users : vorn::Array{})).c_str());
            return 0;
        });
    }
    if (command == "test-done-popup") return callService(waiter, LYLobbyDaemonServiceName, LYTestDonePopupOperation, {});
    if (command == "test-show-indicator") return callService(waiter, LYLobbyDaemonServiceName, LYTestShowIndicatorOperation, {});
    if (command == "test-hide-indicator") return callService(waiter, LYLobbyDaemonServiceName, LYTestHideIndicatorOperation, {});

    if (command == "accounts") return accounts(waiter, std::move(args));
    if (command == "users") {
        if (args.empty()) return usage();
        auto manager = vorn::UMUserManager::sharedManager();
        if (args[0] == "list") {
            auto users = manager->allUsers();
            if (!users) return printError(users.error());
            vorn::Array out;
            for (const auto& u : *users) out.push_back(vorn::Value(u.toDictionary()));
            std::puts(vorn::JSON::encode(vorn::Value(out)).c_str());
            return 0;
        }
        if (args.size() < 2) return usage();
        vorn::UMUser user(0, args[1], args[1]);
        if (args[0] == "add") {
            auto password = readPassword();
            manager->createUser(user, password, [&waiter](vorn::Expected<vorn::UMUser> made) {
                if (!made) waiter.status = printError(made.error());
                else waiter.status = (std::printf("created %s uid %u\n", made->name.c_str(), made->uid), 0);
            });
            return waiter.wait();
        }
        if (args[0] == "load") {
            auto password = readPassword();
            manager->loadUser(user, password, [&waiter](std::optional<vorn::Error> error) {
                waiter.status = error ? printError(*error) : (std::puts("loaded"), 0);
            });
            return waiter.wait();
        }
        return usage();
    }
    return usage();
}

namespace {
int accounts(Waiter& waiter, std::vector<std::string> args) {
    if (args.size() < 2) return usage();
    const std::string sub = args[0], name = args[1];
    vorn::AccountStore store;
    if (sub == "add") {
        vorn::Dictionary script{{"mode", 1}, {"securityLevel", 5}, {"alternateIdentifier", vorn::UUID::random().uuidString()}, {"token", true}};
        for (std::size_t i = 2; i < args.size(); ++i) {
            const bool more = i + 1 < args.size();
            if (args[i] == "--mode" && more) script.set("mode", scriptValue(args[++i]));
            else if (args[i] == "--level" && more) script.set("securityLevel", scriptValue(args[++i]));
            else if (args[i] == "--identifier" && more) script.set("alternateIdentifier", args[++i]);
            else if (args[i] == "--first" && more) script.set("firstName", args[++i]);
            else if (args[i] == "--last" && more) script.set("lastName", args[++i]);
            else if (args[i] == "--audit") script.set("audit", true);
            else if (args[i] == "--no-token") script.set("token", false);
            else return usage();
        }
        auto password = readPassword();
        if (auto added = store.addAccount(name, password, script); !added) return printError(added.error());
        std::printf("account %s\n", name.c_str());
        return 0;
    }
    if (sub == "script") {
        vorn::Dictionary script;
        for (std::size_t i = 2; i < args.size(); ++i) {
            auto equals = args[i].find('=');
            if (equals == std::string::npos || equals == 0) return usage();
            script.set(args[i].substr(0, equals), scriptValue(args[i].substr(equals + 1)));
        }
        if (auto changed = store.scriptAccount(name, script); !changed) return printError(changed.error());
        std::puts("ok");
        return 0;
    }
    if (sub == "federated") {
        if (args.size() != 3 || (args[2] != "finish" && args[2] != "cancel")) return usage();
        return callService(waiter, vorn::kAccountServiceName, vorn::kAccountEndSecondaryInterfaceOperation,
                           vorn::Dictionary{{vorn::kAccountUsernameKey, name}, {vorn::kAccountOutcomeKey, args[2]}});
    }
    if (sub == "stashed") {
        bool stashed = store.stashedDigest(name).has_value();
        std::puts(stashed ? "stashed" : "nothing stashed");
        return stashed ? 0 : 1;
    }
    return usage();
}
}  // namespace
