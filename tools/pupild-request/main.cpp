// pupild-request: a local task-session client of pupild, for demos and tests.
// Connects to <root>/run/com.quorvin.pupild, sends one request (a class name
// and, optionally, its fields as a JSON object) and prints its outcome as one
// JSON line; exit status 0 on a result, 1 on an error (a daemon that cannot be
// reached or refuses the connection included). With --stay it prints each
// notification as a JSON line until the timeout, for long-running requests
// such as subscriptions.
#include "InstructorJSON.h"

#include "Foundation/KeyedArchiver.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKFetchCoursesRequest.h"
#include "OrvelleKit/OVKFetchCoursesResultObject.h"
#include "OrvelleKit/OVKFetchSupportedDevicePropertiesRequest.h"
#include "OrvelleKit/OVKFetchSupportedDevicePropertiesResultObject.h"
#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMDevicePropertyNotificationSubscriptionRequest.h"
#include "OrvelleKit/RKMFetchDevicePropertiesRequest.h"
#include "OrvelleKit/RKMFetchDevicePropertiesResultObject.h"

#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDKIPTransport.h"

#include <cstdio>
#include <string>

namespace {

void printUsage(FILE* out) {
    std::fputs("usage: pupild-request [--root DIR] [--session-identifier ID] [--timeout SECONDS] [--stay]\n"
               "                      [REQUEST [FIELDS-JSON]]\n"
               "\n"
               "Sends REQUEST (default OVKEmptyRequest) to pupild over its local KIP service and\n"
               "prints {\"request\":...,\"result\":...} or {\"request\":...,\"error\":{...}}.\n"
               "FIELDS-JSON gives the request's fields, e.g.\n"
               "  pupild-request RKMFetchDevicePropertiesRequest '{\"propertyKeys\": [\"OVKDeviceNameKey\"]}'\n"
               "--stay prints every notification as {\"notification\":...,\"userInfo\":...} until\n"
               "the request ends or the timeout passes.\n",
               out);
}

std::string jsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

struct NotificationPrinter : QNDClientSessionDelegate {
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name, const vorn::Dictionary& userInfo) override {
        nlohmann::json line{{"notification", name}, {"userInfo", instructor::jsonFromValue(vorn::Value(userInfo))}};
        std::printf("%s\n", line.dump().c_str());
        std::fflush(stdout);
    }
    void clientSessionDidInvalidate(QNDClientSession&, const vorn::Error&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    std::string requestName = "OVKEmptyRequest";
    std::string sessionIdentifier;
    std::string fields;
    bool stay = false;
    double timeout = 10.0;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(stdout);
            return 0;
        } else if (argument == "--root" && i + 1 < argc) {
            vorn::VornRoot::setPath(argv[++i]);
        } else if (argument == "--session-identifier" && i + 1 < argc) {
            sessionIdentifier = argv[++i];
        } else if (argument == "--timeout" && i + 1 < argc) {
            timeout = std::stod(argv[++i]);
        } else if (argument == "--stay") {
            stay = true;
        } else if (!argument.empty() && argument[0] == '{') {
            fields = argument;
        } else if (!argument.empty() && argument[0] != '-') {
            requestName = argument;
        } else {
            printUsage(stderr);
            return 64;
        }
    }
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);

    auto transport = QNDKIPTransport::connectToService("com.quorvin.pupild");
    vorn::Dictionary userInfo;
    if (!sessionIdentifier.empty()) userInfo.set(OVKTaskClientSessionIdentifierUserInfoKey, sessionIdentifier);
    auto client = QNDClientSession::make(std::move(userInfo));
    // Courses carry their users; both decode inside a course fetch.
    client->setResultClasses(OVKResultObject::registeredClasses().add<OVKCourse>().add<OVKUser>());
    auto printer = std::make_shared<NotificationPrinter>();
    if (stay) client->setDelegate(printer);
    client->connect(transport);

    auto parsed = instructor::parseRequestLine(requestName + (fields.empty() ? std::string() : " " + fields));
    if (!parsed) {
        std::fprintf(stderr, "pupild-request: %s\n", parsed.error().localizedDescription().c_str());
        return 64;
    }
    std::shared_ptr<vorn::Coding> request = *parsed;
    auto operation = client->enqueuedOperationForRequest(request);
    bool done = vorn::RunLoop::main().runUntil([&] { return operation->isFinished() || operation->isEnded(); }, timeout);
    int status = 1;
    if (!done && stay) {
        std::printf("{\"request\":%s,\"stayed\":%g}\n", jsonQuoted(requestName).c_str(), timeout);
        status = 0;
    } else if (!done) {
        std::printf("{\"request\":%s,\"error\":{\"timeout\":%g}}\n", jsonQuoted(requestName).c_str(), timeout);
    } else if (auto error = operation->error()) {
        std::printf("{\"request\":%s,\"error\":{\"domain\":%s,\"code\":%lld,\"description\":%s}}\n",
                    jsonQuoted(requestName).c_str(), jsonQuoted(error->domain).c_str(), static_cast<long long>(error->code),
                    jsonQuoted(error->description()).c_str());
    } else {
        auto result = operation->resultObject();
        std::string shown = "null";
        if (result) {
            auto archive = vorn::KeyedArchiver::archivedData(*result);
            auto json = archive ? instructor::jsonFromArchive(*archive) : vorn::Expected<nlohmann::json>(std::unexpected(archive.error()));
            shown = json ? json->dump() : jsonQuoted(result->className());
        }
        std::printf("{\"request\":%s,\"result\":%s}\n", jsonQuoted(requestName).c_str(), shown.c_str());
        status = 0;
    }
    client->invalidate();
    vorn::RunLoop::main().runOnce(0.05);
    return status;
}
