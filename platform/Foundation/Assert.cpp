#include "Foundation/Assert.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"

#include <cstdlib>

namespace vorn {
namespace {

const Logger& assertLog() {
    static const Logger log("com.quorvin.vorn", "Assert");
    return log;
}

[[noreturn]] void fail(const char* function, const char* file, int line, const std::string& message) {
    // The process is ending: make sure the reason reaches the operator.
    LogSystem::setStderrEnabled(true);
    if (function && file)
        assertLog().fault("*** Assertion failure in %{public}s, %{public}s:%d", functionName(function), file, line);
    assertLog().fault("%{public}s", message);
    LogSystem::flush();
    std::abort();
}

}  // namespace

void parameterAssertionFailure(const char* condition, const char* function, const char* file, int line) {
    fail(function, file, line, std::string("Invalid parameter not satisfying: ") + condition);
}

void assertMainThread(const char* function) {
    if (RunLoop::isMainThread()) [[likely]]
        return;
    fail(nullptr, nullptr, 0, functionName(function) + " must be called from the main thread");
}

void mustImplement(std::string_view className, std::string_view methodName) {
    fail(nullptr, nullptr, 0, std::string(className) + " must implement " + std::string(methodName));
}

void assertionFailureWithArguments(const char* function, const char* file, int line, const char* format,
                                   const LogArgument* args, std::size_t count) {
    fail(function, file, line, formatLogMessage(format, args, count, LogSystem::privateLoggingEnabled()));
}

std::string functionName(std::string_view pretty) {
    // g++ appends template arguments as " [with T = int]".
    if (pretty.ends_with(']')) {
        if (auto with = pretty.rfind(" [with "); with != std::string_view::npos) pretty = pretty.substr(0, with);
    }
    // Inside a lambda, name the function that holds it.
    if (auto lambda = pretty.find("::<lambda"); lambda != std::string_view::npos) pretty = pretty.substr(0, lambda);
    // The parameter list is the last balanced "(...)"; what follows it
    // (const, noexcept, &) is dropped.
    const auto close = pretty.rfind(')');
    if (close == std::string_view::npos ||
        pretty.find_first_not_of("abcdefghijklmnopqrstuvwxyz &", close + 1) != std::string_view::npos)
        return std::string(pretty);
    int depth = 0;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (pretty[i] == ')') ++depth;
        if (pretty[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos || open == 0) return std::string(pretty);
    // The name starts after the last space outside template arguments and
    // parentheses (which may hold "(anonymous namespace)"); before it is the
    // return type.
    std::string_view head = pretty.substr(0, open);
    depth = 0;
    std::size_t start = 0;
    for (std::size_t i = head.size(); i-- > 0;) {
        const char c = head[i];
        if (c == '>' || c == ')') ++depth;
        else if ((c == '<' || c == '(') && depth > 0) --depth;
        else if (c == ' ' && depth == 0) {
            start = i + 1;
            break;
        }
    }
    return std::string(head.substr(start));
}

}  // namespace vorn
