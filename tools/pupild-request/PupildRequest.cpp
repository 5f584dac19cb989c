#include "PupildRequest.h"

#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDKIPTransport.h"

#include <charconv>

namespace pupild_request {

namespace {

vorn::Error usageError(const std::string& message) {
    return vorn::Error("pupild-request", 64, {{vorn::kLocalizedDescriptionKey, message}});
}

void printLine(std::FILE* out, const nlohmann::json& line) {
    std::fprintf(out, "%s\n", line.dump().c_str());
    std::fflush(out);
}

// The session's notifications and the request's own, one line each.
struct NotificationPrinter : QNDClientSessionDelegate, QNDTaskOperationNotificationDelegate {
    std::FILE* out = stdout;
    void print(const std::string& name, const vorn::Dictionary& userInfo) {
        printLine(out, {{"notification", name}, {"userInfo", instructor::jsonFromValue(vorn::Value(userInfo))}});
    }
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name, const vorn::Dictionary& userInfo) override {
        print(name, userInfo);
    }
    void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary& userInfo) override {
        print(name, userInfo);
    }
};

}  // namespace

const char* usage() {
    return "usage: pupild-request [--root DIR] [--session-identifier ID] [--timeout SECONDS] [--stay]\n"
           "                      [REQUEST [FIELDS]]\n"
           "\n"
           "Sends REQUEST (default OVKEmptyRequest) to pupild over its local KIP service and prints\n"
           "{\"request\":NAME,\"result\":{\"$class\":...}} (null for no result object) or\n"
           "{\"request\":NAME,\"error\":{\"domain\":...,\"code\":...,\"userInfo\":{...}}}.\n"
           "FIELDS is a JSON object, as one argument or joined to the name (\"Name {...}\"):\n"
           "  {\"$class\": \"Name\", ...} a nested object, {\"$data\": \"<base64>\"} data,\n"
           "  {\"$date\": <seconds since 2001-01-01>} a date, e.g.\n"
           "  pupild-request OVKLeaveControlGroupRequest \\\n"
           "    '{\"groupIdentifier\": {\"$class\": \"RKMControlGroupIdentifier\", \"stringValue\": \"<UUID>:0007\"}}'\n"
           "--stay prints the request's and the session's notifications as\n"
           "{\"notification\":NAME,\"userInfo\":{...}} until the request ends or the timeout passes\n"
           "(then {\"request\":NAME,\"stayed\":SECONDS}, status 0).\n"
           "Exit status: 0 result, 1 error or unreachable daemon, 64 bad usage.\n";
}

vorn::Expected<Options> parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        auto value = [&]() -> vorn::Expected<std::string> {
            if (i + 1 >= arguments.size()) return vorn::makeUnexpected(usageError(argument + " needs a value"));
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--root" || argument == "--session-identifier" || argument == "--timeout") {
            auto v = value();
            if (!v) return vorn::makeUnexpected(v.error());
            if (argument == "--root") options.root = *v;
            else if (argument == "--session-identifier") options.sessionIdentifier = *v;
            else {
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), options.timeout);
                if (ec != std::errc() || end != v->data() + v->size() || !(options.timeout > 0) || options.timeout > 86400)
                    return vorn::makeUnexpected(usageError("--timeout needs seconds between 0 and 86400: " + *v));
            }
        } else if (argument == "--stay") {
            options.stay = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return vorn::makeUnexpected(usageError("unknown option " + argument));
        } else {
            words.push_back(argument);
        }
    }
    if (words.size() > 2) return vorn::makeUnexpected(usageError("one request and its fields, at most"));
    if (!words.empty()) options.requestText = words.size() == 2 ? words[0] + " " + words[1] : words[0];
    if (options.help) return options;
    auto request = instructor::parseRequestLine(options.requestText);
    if (!request) return vorn::makeUnexpected(usageError(request.error().localizedDescription()));
    options.request = *request;
    return options;
}

int run(const Options& options, std::FILE* out) {
    if (!options.root.empty()) vorn::VornRoot::setPath(options.root);
    const std::string name = options.request->className();
    auto transport = QNDKIPTransport::connectToService("com.quorvin.pupild");
    vorn::Dictionary userInfo;
    if (!options.sessionIdentifier.empty()) userInfo.set(OVKTaskClientSessionIdentifierUserInfoKey, options.sessionIdentifier);
    auto client = QNDClientSession::make(std::move(userInfo));
    auto printer = std::make_shared<NotificationPrinter>();
    printer->out = out;
    if (options.stay) client->setDelegate(printer);
    client->connect(transport);

    auto operation = client->enqueuedOperationForRequest(options.request);
    if (options.stay) operation->setNotificationDelegate(std::static_pointer_cast<QNDTaskOperationNotificationDelegate>(printer));
    const bool done = vorn::RunLoop::main().runUntil([&] { return operation->isFinished() || operation->isEnded(); }, options.timeout);
    int status = 1;
    auto error = operation->error();
    // Results are printed from their archives, so any class shows; this tool
    // decodes none, and the session's refusal of the class (error 6) is no failure.
    const bool refusedClass = error && error->is(QNDErrorDomain, QNDErrorCodeMessageInvalid) &&
                              error->userInfo.contains(vorn::kCoderClassNameErrorKey) && operation->resultArchive();
    if (!done && options.stay) {
        printLine(out, {{"request", name}, {"stayed", options.timeout}});
        status = 0;
    } else if (!done) {
        printLine(out, {{"request", name}, {"error", {{"timeout", options.timeout}}}});
    } else if (error && !refusedClass) {
        printLine(out, {{"request", name}, {"error", instructor::jsonFromError(*error)}});
    } else if (const auto& archive = operation->resultArchive()) {
        auto json = instructor::jsonFromArchive(*archive);
        if (json) {
            printLine(out, {{"request", name}, {"result", *json}});
            status = 0;
        } else {
            printLine(out, {{"request", name}, {"error", instructor::jsonFromError(json.error())}});
        }
    } else {
        printLine(out, {{"request", name}, {"result", nullptr}});
        status = 0;
    }
    client->invalidate();
    vorn::RunLoop::main().runOnce(0.05);
    return status;
}

}  // namespace pupild_request
