// pupild-request: a local task-session client of pupild, for demos and tests.
// Connects to <root>/run/com.quorvin.pupild, sends one request of any class
// (a class name and, optionally, its fields as JSON) and prints its outcome as
// one JSON line; see PupildRequest.h and --help.
#include "PupildRequest.h"

#include "Log/Log.h"

#include <cstdio>

int main(int argc, char** argv) {
    auto options = pupild_request::parseOptions({argv + 1, argv + argc});
    if (!options) {
        std::fprintf(stderr, "pupild-request: %s\n\n%s", options.error().localizedDescription().c_str(), pupild_request::usage());
        return 64;
    }
    if (options->help) {
        std::fputs(pupild_request::usage(), stdout);
        return 0;
    }
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    return pupild_request::run(*options, stdout);
}
