// system-alert-sim: the system alert service over KIP, for trying the daemons
// that ask the user (BTZephrel, pupild) across processes. Each alert is printed
// as one JSON line and answered automatically, from a list of answers, or by a
// person typing "HANDLE BUTTON" lines. Runs until SIGTERM or SIGINT.
#include "Foundation/JSON.h"
#include "Foundation/RunLoop.h"
#include "Foundation/SignalSource.h"
#include "Foundation/VornRoot.h"
#include "SystemAlerts/RecordingAlertService.h"
#include "SystemAlerts/SystemAlertServer.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: system-alert-sim [--root DIR] [--respond default|alternate|other|cancel|none]\n"
    "                        [--answers A,B,...] [--text VALUE]... [--interactive]\n"
    "\n"
    "Serves com.quorvin.systemalertd over KIP and prints every alert it shows as one JSON\n"
    "line: {\"handle\":N,\"header\":...,\"message\":...,\"buttons\":[...],\"answer\":...}.\n"
    "\n"
    "  --respond B      answer every alert with button B (default: alternate);\n"
    "                   approve and decline stand for alternate and default; none never answers\n"
    "  --answers LIST   answer the alerts in turn with the buttons of LIST (0 default,\n"
    "                   1 alternate, 2 other, cancel, none, or the names above); alerts\n"
    "                   after the list get the --respond answer\n"
    "  --text VALUE     type VALUE into the text field of the next alert that has one\n"
    "                   (repeatable, used in turn); a secure field's value is never printed\n"
    "  --interactive    answer nothing by itself; each stdin line \"HANDLE BUTTON\" presses a button\n"
    "\n"
    "Clients trust it only if its executable holds the entitlement\n"
    "com.quorvin.systemalert.service in <root>/system/entitlements.\n";

// A button by name or number; none for "none"; nullopt-of-nullopt for a bad word.
std::optional<std::optional<unsigned long>> parseButton(const std::string& word) {
    if (word == "default" || word == "decline" || word == "0") return std::optional<unsigned long>(vorn::kSystemAlertDefaultResponse);
    if (word == "alternate" || word == "approve" || word == "1")
        return std::optional<unsigned long>(vorn::kSystemAlertAlternateResponse);
    if (word == "other" || word == "2") return std::optional<unsigned long>(vorn::kSystemAlertOtherResponse);
    if (word == "cancel" || word == "3") return std::optional<unsigned long>(vorn::kSystemAlertCancelResponse);
    if (word == "none") return std::optional<unsigned long>();
    return std::nullopt;
}

const char* buttonName(std::optional<unsigned long> button) {
    if (!button) return "none";
    switch (*button) {
    case vorn::kSystemAlertDefaultResponse: return "default";
    case vorn::kSystemAlertAlternateResponse: return "alternate";
    case vorn::kSystemAlertOtherResponse: return "other";
    default: return "cancel";
    }
}

vorn::Array textFieldTitles(const vorn::RecordingAlertService::Alert& alert) {
    const vorn::Value* titles = alert.options.find(vorn::kSystemAlertTextFieldTitlesKey);
    if (!titles) return {};
    if (titles->asString()) return vorn::Array{*titles};
    if (titles->asArray()) return *titles->asArray();
    return {};
}

std::string describe(const vorn::RecordingAlertService::Alert& alert, std::optional<unsigned long> answer, bool interactive,
                     const std::optional<std::string>& typed) {
    vorn::Array buttons;
    for (const char* key : {vorn::kSystemAlertDefaultButtonKey, vorn::kSystemAlertAlternateButtonKey, vorn::kSystemAlertOtherButtonKey}) {
        if (auto title = alert.options.string(key)) buttons.push_back(vorn::Value(*title));
    }
    vorn::Dictionary line{{"handle", static_cast<std::int64_t>(alert.handle)},
                          {"header", alert.options.string(vorn::kSystemAlertHeaderKey).value_or("")},
                          {"message", alert.options.string(vorn::kSystemAlertMessageKey).value_or("")},
                          {"buttons", buttons},
                          {"answer", interactive ? "interactive" : buttonName(answer)}};
    if (auto titles = textFieldTitles(alert); !titles.empty()) {
        line.set("textFields", titles);
        // What a secure field holds is a secret (a PIN): only that something was typed shows.
        bool secure = (alert.flags & vorn::kSystemAlertSecureTextFieldFlag) != 0;
        if (typed) line.set("typed", secure ? std::string("<secure>") : *typed);
    }
    return vorn::JSON::encode(vorn::Value(line));
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that only the run loop sees them.
    vorn::SignalSource::blockSignals({SIGTERM, SIGINT});
    // A reader that stops reading our lines must not end the service.
    ::signal(SIGPIPE, SIG_IGN);
    std::string root;
    std::optional<unsigned long> respond = vorn::kSystemAlertAlternateResponse;
    std::deque<std::optional<unsigned long>> answers;
    bool interactive = false;
    std::deque<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--respond" && i + 1 < argc) {
            auto button = parseButton(argv[++i]);
            if (!button) {
                std::fprintf(stderr, "system-alert-sim: unknown button \"%s\"\n%s", argv[i], kUsage);
                return 2;
            }
            respond = *button;
        } else if (arg == "--answers" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            for (std::string word; std::getline(list, word, ',');) {
                auto button = parseButton(word);
                if (!button) {
                    std::fprintf(stderr, "system-alert-sim: unknown button \"%s\" in --answers\n%s", word.c_str(), kUsage);
                    return 2;
                }
                answers.push_back(*button);
            }
        } else if (arg == "--text" && i + 1 < argc) {
            texts.push_back(argv[++i]);
        } else if (arg == "--interactive") {
            interactive = true;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!root.empty()) vorn::VornRoot::setPath(root);
    auto& loop = vorn::RunLoop::main();
    auto alerts = std::make_shared<vorn::RecordingAlertService>();
    // Each alert is printed when it is shown, and answered after that on the run loop.
    std::weak_ptr<vorn::RecordingAlertService> weakAlerts = alerts;
    alerts->setShownHandler([&, weakAlerts](const vorn::RecordingAlertService::Alert& alert) {
        std::optional<unsigned long> answer = respond;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        std::optional<std::string> typed;
        if (!interactive && !textFieldTitles(alert).empty() && !texts.empty()) {
            typed = texts.front();
            texts.pop_front();
        }
        std::printf("%s\n", describe(alert, answer, interactive, typed).c_str());
        std::fflush(stdout);
        if (interactive || !answer) return;
        vorn::SystemAlertHandle handle = alert.handle;
        unsigned long button = *answer;
        vorn::Dictionary response;
        if (typed) response.set(vorn::kSystemAlertTextFieldValuesKey, *typed);
        loop.post([weakAlerts, handle, button, response] {
            if (auto a = weakAlerts.lock()) a->respond(handle, button, response);
        });
    });
    auto server = vorn::SystemAlertServer::make(alerts);
    if (auto failed = server->resume()) {
        std::fprintf(stderr, "system-alert-sim: cannot listen: %s\n", failed->localizedDescription().c_str());
        return 1;
    }
    auto stopper = vorn::SignalSource::make({SIGTERM, SIGINT}, [&loop](int) { loop.stop(); });
    std::string pending;
    vorn::WatchHandle input;
    if (interactive) {
        input = loop.watch(STDIN_FILENO, vorn::WatchEvents::Readable, [&](vorn::WatchEvents) {
            char buffer[512];
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.cancel();  // stdin closed: the open alerts stay up
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::stringstream line(pending.substr(0, end));
                pending.erase(0, end + 1);
                unsigned long long handle = 0;
                std::string word;
                line >> handle >> word;
                auto button = parseButton(word);
                if (!line || !button || !*button) {
                    std::fprintf(stderr, "system-alert-sim: expected \"HANDLE BUTTON\"\n");
                } else if (!alerts->respond(handle, **button)) {
                    std::fprintf(stderr, "system-alert-sim: no alert %llu is waiting for an answer\n", handle);
                }
            }
        });
    }
    std::printf("system-alert-sim: answering alerts with %s\n", interactive ? "the buttons typed on stdin" : buttonName(respond));
    std::fflush(stdout);
    loop.run();
    return 0;
}
