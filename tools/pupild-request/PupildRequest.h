// pupild-request's work: a local task-session client that sends one request of
// any class, written as a class name and its fields in the instructor tool's
// JSON forms, and prints its outcome (and, with --stay, the notifications on
// the way) as JSON lines.
//
//   auto options = pupild_request::parseOptions({"OVKLeaveControlGroupRequest", R"({"groupIdentifier": …})"});
//   return pupild_request::run(*options, stdout);
#pragma once

#include "InstructorJSON.h"

#include "Foundation/Error.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pupild_request {

struct Options {
    std::string root;
    std::string sessionIdentifier;
    double timeout = 10.0;
    bool stay = false;
    bool help = false;
    std::string requestText = "OVKEmptyRequest";
    std::shared_ptr<instructor::JSONObject> request;
};

const char* usage();
// Usage errors are error 64 of the domain "pupild-request".
vorn::Expected<Options> parseOptions(const std::vector<std::string>& arguments);
// Connects, sends, prints; 0 on a result (or a --stay that ran out), 1 otherwise.
int run(const Options& options, std::FILE* out);

}  // namespace pupild_request
