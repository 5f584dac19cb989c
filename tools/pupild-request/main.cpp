// pupild-request: a local task-session client of pupild, for demos and tests.
// Connects to <root>/run/com.quorvin.pupild, sends one request and prints its
// outcome as one JSON line; exit status 0 on a result, 1 on an error (a daemon
// that cannot be reached or refuses the connection included).
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKFetchCoursesRequest.h"
#include "OrvelleKit/OVKFetchCoursesResultObject.h"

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
    std::fputs("usage: pupild-request [--root DIR] [--session-identifier ID] [--timeout SECONDS] [REQUEST]\n"
               "\n"
               "Sends REQUEST (OVKEmptyRequest, the default, or OVKFetchCoursesRequest) to pupild over\n"
               "its local KIP service and prints {\"request\":...,\"result\":...} (with the courses\n"
               "of a course fetch) or {\"request\":...,\"error\":{...}}.\n",
               out);
}

std::string quoted(const std::string& text) {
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

}  // namespace

int main(int argc, char** argv) {
    std::string requestName = "OVKEmptyRequest";
    std::string sessionIdentifier;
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
    client->connect(transport);

    std::shared_ptr<vorn::Coding> request;
    if (requestName == "OVKEmptyRequest") request = std::make_shared<OVKEmptyRequest>();
    if (requestName == "OVKFetchCoursesRequest") {
        request = std::make_shared<OVKFetchCoursesRequest>();
        client->setResultClasses(vorn::CodingClasses().add<OVKFetchCoursesResultObject>().add<OVKCourse>().add<OVKUser>());
    }
    if (!request) {
        std::fprintf(stderr, "pupild-request: unknown request %s\n", requestName.c_str());
        return 64;
    }
    auto operation = client->enqueuedOperationForRequest(request);
    bool done = vorn::RunLoop::main().runUntil([&] { return operation->isFinished() || operation->isEnded(); }, timeout);
    int status = 1;
    if (!done) {
        std::printf("{\"request\":%s,\"error\":{\"timeout\":%g}}\n", quoted(requestName).c_str(), timeout);
    } else if (auto error = operation->error()) {
        std::printf("{\"request\":%s,\"error\":{\"domain\":%s,\"code\":%lld,\"description\":%s}}\n",
                    quoted(requestName).c_str(), quoted(error->domain).c_str(), static_cast<long long>(error->code),
                    quoted(error->description()).c_str());
    } else {
        auto result = operation->resultObject();
        std::string courses;
        if (auto fetched = std::dynamic_pointer_cast<OVKFetchCoursesResultObject>(result)) {
            for (const auto& course : fetched->courses()) {
                std::string instructors;
                for (const auto& [identifier, user] : course->instructorsByIdentifier())
                    instructors += (instructors.empty() ? "" : ",") + quoted(identifier);
                courses += std::string(courses.empty() ? "" : ",") + "{\"identifier\":" + quoted(course->identifier().stringValue()) +
                           ",\"name\":" + quoted(course->courseName()) + ",\"description\":" + quoted(course->courseDescription()) +
                           ",\"user\":" + quoted(course->courseUser() ? course->courseUser()->userIdentifier() : "") +
                           ",\"instructors\":[" + instructors + "],\"anchors\":" +
                           std::to_string(course->trustedCertificatePersistentIDs().size()) + "}";
            }
            courses = ",\"courses\":[" + courses + "]";
        }
        std::printf("{\"request\":%s,\"result\":%s%s}\n", quoted(requestName).c_str(),
                    result ? quoted(result->className()).c_str() : "null", courses.c_str());
        status = 0;
    }
    client->invalidate();
    vorn::RunLoop::main().runOnce(0.05);
    return status;
}
