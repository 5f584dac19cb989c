// Checks for programming errors. Each logs a fault with the platform's fixed
// text, flushes the log and aborts; none of them can be caught.
//
//   VORN_PARAMETER_ASSERT(context);        // "Invalid parameter not satisfying: context"
//   VORN_ASSERT_MAIN_THREAD();             // "PUPDaemon::start must be called from the main thread"
//   VORN_ASSERT_IMPLEMENTED("PUPOperation");  // "PUPOperation must implement run" (in an abstract method)
//   VORN_ASSERT(count > 0, "Not browsing for course invitations");
//
// The condition texts and function names are logged as public; values passed
// to VORN_ASSERT follow the log's privacy rules.
#pragma once

#include "Log/LogFormat.h"

#include <string>
#include <string_view>

namespace vorn {

[[noreturn]] void parameterAssertionFailure(const char* condition, const char* function, const char* file, int line);
// Aborts unless called on the main run loop's thread.
void assertMainThread(const char* function);
[[noreturn]] void mustImplement(std::string_view className, std::string_view methodName);
[[noreturn]] void assertionFailureWithArguments(const char* function, const char* file, int line, const char* format,
                                                const LogArgument* args, std::size_t count);

template <class... Args>
[[noreturn]] void assertionFailure(const char* function, const char* file, int line, const char* format,
                                   const Args&... args) {
    const LogArgument list[] = {LogArgument(args)..., LogArgument()};
    assertionFailureWithArguments(function, file, line, format, list, sizeof...(Args));
}

// "void PUPDaemon::start(int)" -> "PUPDaemon::start": the readable part of
// a compiler's pretty function name.
std::string functionName(std::string_view prettyFunction);

}  // namespace vorn

#define VORN_PARAMETER_ASSERT(condition)                                                                    \
    do {                                                                                                    \
        if (!(condition)) [[unlikely]]                                                                      \
            ::vorn::parameterAssertionFailure(#condition, __PRETTY_FUNCTION__, __FILE__, __LINE__);         \
    } while (0)

// For a condition whose source text is not the name callers know.
#define VORN_PARAMETER_ASSERT_NAMED(condition, name)                                                        \
    do {                                                                                                    \
        if (!(condition)) [[unlikely]]                                                                      \
            ::vorn::parameterAssertionFailure(name, __PRETTY_FUNCTION__, __FILE__, __LINE__);               \
    } while (0)

#define VORN_ASSERT_MAIN_THREAD() ::vorn::assertMainThread(__PRETTY_FUNCTION__)

#define VORN_ASSERT_IMPLEMENTED(className) ::vorn::mustImplement(className, __func__)

#define VORN_ASSERT(condition, ...)                                                                         \
    do {                                                                                                    \
        if (!(condition)) [[unlikely]]                                                                      \
            ::vorn::assertionFailure(__PRETTY_FUNCTION__, __FILE__, __LINE__, __VA_ARGS__);                 \
    } while (0)
