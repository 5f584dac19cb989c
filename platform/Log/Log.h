// The unified log: one Logger per subsystem and category, five levels with a
// cheap enabled check, and format strings in the platform style.
//
//   static const vorn::Logger log("com.quorvin.orvelle", "General");
//   log.info("Connected to %{public}@ (pid %d)", name, pid);
//   log.error("Failed to load %@: %@", path, error);   // path shows as <private>
//
// Every string or object value not marked {public} is written "<private>"
// (numbers are public, as on the platform), unless private logging
// is on (setting VORN_LOG_PRIVATE=1, or LogSystem::setPrivateLoggingEnabled).
// Arguments are formatted only when the level is enabled.
//
// Specifiers: %@ %{public}@ %s %{public}s %d %i %u %ld %lu %lld %llu %zu %zd
// %x %lx %llx %X %f %.Nf %g %c %p %% with printf's flags, width and precision
// (and {private} to force redaction). "%@" takes anything with description()
// (Value, Error, Date, UUID, objects by shared_ptr), strings and numbers. An
// argument of the wrong kind prints as well as it can, a missing one prints
// "(null)", and an unknown specifier is copied through as written.
//
// Each record is one line on stderr:
//   2026-01-05 09:30:00.125 pupild[412:415] Info [com.quorvin.orvelle:General] Connected to ...
// (continuation lines of a message are indented), and a native datagram to
// journald when its socket exists. Loggers are thread-safe; lines never
// interleave.
#pragma once

#include "Log/LogFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

enum class LogLevel { Debug = 0, Info = 1, Default = 2, Error = 3, Fault = 4 };
const char* toString(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string subsystem;
    std::string category;
    std::string message;  // formatted, with private values redacted as configured
};

class Logger {
public:
    Logger(std::string subsystem, std::string category);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }
    bool isEnabled(LogLevel level) const;

    template <class... Args>
    void log(LogLevel level, const char* format, const Args&... args) const {
        if (!isEnabled(level)) return;
        const LogArgument list[] = {LogArgument(args)..., LogArgument()};
        emit(level, format, list, sizeof...(Args));
    }
    template <class... Args> void debug(const char* f, const Args&... a) const { log(LogLevel::Debug, f, a...); }
    template <class... Args> void info(const char* f, const Args&... a) const { log(LogLevel::Info, f, a...); }
    template <class... Args> void notice(const char* f, const Args&... a) const { log(LogLevel::Default, f, a...); }
    template <class... Args> void error(const char* f, const Args&... a) const { log(LogLevel::Error, f, a...); }
    template <class... Args> void fault(const char* f, const Args&... a) const { log(LogLevel::Fault, f, a...); }

private:
    void emit(LogLevel level, const char* format, const LogArgument* args, std::size_t count) const;
    std::string subsystem_;
    std::string category_;
};

// Process-wide log settings and sinks.
class LogSystem {
public:
    static void setMinimumLevel(LogLevel level);  // default Default (VORN_LOG_LEVEL=debug|info|default|error|fault)
    static LogLevel minimumLevel();
    static void setPrivateLoggingEnabled(bool enabled);
    static bool privateLoggingEnabled();
    static void setStderrEnabled(bool enabled);  // default on (VORN_LOG_STDERR=0 turns it off)
    static bool stderrEnabled();
    // Journald's native socket; records go there too when it exists
    // (VORN_LOG_JOURNAL=0 turns it off). Tests point it elsewhere.
    static void setJournalSocketPath(std::string path);
    static void setJournalEnabled(bool enabled);
    // Waits until records being written are out (fatal paths call it before abort).
    static void flush();

    // State handlers: called for a state dump (e.g. on request or SIGUSR1);
    // each returns a dictionary-like description with its title. Handlers run
    // on the thread that collects, outside any log lock (they may log).
    using StateHandler = std::function<std::string()>;
    static std::uint64_t addStateHandler(std::string title, StateHandler handler);
    static void removeStateHandler(std::uint64_t token);
    static std::vector<std::pair<std::string, std::string>> collectState();  // in registration order
    // Logs every handler's state, one record each ("State of <title>:" and the
    // state, which is private unless private logging is on).
    static void dumpState();
};

// Captures every record while alive (tests assert on exact texts). By default
// it sees what the log emits; LogCapture(LogLevel::Debug) also enables and
// captures the levels below the minimum, for as long as it lives.
class LogCapture {
public:
    LogCapture();
    explicit LogCapture(LogLevel from);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    std::vector<std::string> messages() const;
    bool contains(const std::string& message) const;   // an exact message
    bool containsSubstring(const std::string& text) const;
    void clear();

private:
    std::uint64_t token_;
};

}  // namespace vorn
