#include "Log/Log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorn {
namespace {

constexpr int kUnset = -1;

// Process-wide state that must outlive every static Logger, including
// those used from other objects' destructors at exit: built in place once,
// never destroyed.
template <class T>
class NoDestructor {
public:
    NoDestructor() { ::new (storage_) T(); }
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

struct Capture {
    std::optional<LogLevel> from;  // none: whatever the log emits
    std::vector<LogRecord> records;
};

struct Handler {
    std::string title;
    LogSystem::StateHandler handler;
};

struct State {
    std::mutex captureMutex;
    std::map<std::uint64_t, Capture> captures;
    std::uint64_t nextCapture = 1;

    std::mutex handlerMutex;
    std::map<std::uint64_t, Handler> handlers;  // tokens grow, so the map keeps registration order
    std::uint64_t nextHandler = 1;

    std::mutex outputMutex;  // one record written at a time
    std::string journalPath = "/run/systemd/journal/socket";
    int journalSocket = -1;
    std::string stderrText;      // under outputMutex: the line being written, kept for its capacity
    std::string journalDatagram;  // under outputMutex: likewise for journald
    int journalState = kUnset;  // 0 absent or off, 1 present
    bool stderrIsJournal = false;
};

State& state() {
    static NoDestructor<State> instance;
    return instance.get();
}

std::atomic<int> gMinimumLevel{kUnset};
std::atomic<int> gThreshold{kUnset};  // the lower of the minimum and any capture's level
std::atomic<int> gPrivate{kUnset};
std::atomic<bool> gStderr{true};
std::atomic<bool> gJournal{true};
std::once_flag gInitOnce;

bool envIsTrue(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return false;
    std::string s(v);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "1" || s == "yes" || s == "true" || s == "on";
}

std::optional<LogLevel> parseLevel(const char* text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "debug") return LogLevel::Debug;
    if (s == "info") return LogLevel::Info;
    if (s == "default" || s == "notice") return LogLevel::Default;
    if (s == "error") return LogLevel::Error;
    if (s == "fault") return LogLevel::Fault;
    return std::nullopt;
}

void updateThreshold() {
    std::lock_guard lock(state().captureMutex);
    int threshold = gMinimumLevel.load();
    for (const auto& [token, capture] : state().captures)
        if (capture.from) threshold = std::min(threshold, static_cast<int>(*capture.from));
    gThreshold.store(threshold, std::memory_order_release);
}

std::atomic<const char*> gBadLevel{nullptr};

void initialize() {
    std::call_once(gInitOnce, [] {
        // Debug and info records stay off unless the setting asks for them.
        LogLevel level = LogLevel::Default;
        if (const char* text = std::getenv("VORN_LOG_LEVEL"); text && *text) {
            if (auto parsed = parseLevel(text)) level = *parsed;
            else gBadLevel = text;
        }
        int unset = kUnset;
        gMinimumLevel.compare_exchange_strong(unset, static_cast<int>(level));
        unset = kUnset;
        gPrivate.compare_exchange_strong(unset, envIsTrue("VORN_LOG_PRIVATE") ? 1 : 0);
        if (const char* journal = std::getenv("VORN_LOG_JOURNAL"); journal && std::strcmp(journal, "0") == 0)
            gJournal.store(false);
        // Also reaches a plug-in's private copy of the log, which the host cannot switch.
        if (const char* err = std::getenv("VORN_LOG_STDERR"); err && std::strcmp(err, "0") == 0) gStderr.store(false);
        updateThreshold();
    });
    if (const char* text = gBadLevel.exchange(nullptr)) {
        Logger("com.quorvin.vorn", "Log").error("Unknown VORN_LOG_LEVEL \"%{public}s\"; using default", text);
    }
}

int threshold() {
    int t = gThreshold.load(std::memory_order_acquire);
    if (t == kUnset) {
        initialize();
        t = gThreshold.load(std::memory_order_acquire);
    }
    return t;
}

const char* processName() {
    return program_invocation_short_name;
}

// "YYYY-MM-DD HH:MM:SS.mmm <process>[<pid>:<tid>] <Level> [<subsystem>:<category>] <message>"
// Room that a usual record fits in, reserved once so that lines of varying
// length do not grow the reused buffers step by step.
constexpr std::size_t kTypicalLine = 256;

void stderrLine(const LogRecord& record, std::string& line) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char head[160];
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03ld %s[%d:%d] %s ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec / 1000000,
                  processName(), static_cast<int>(getpid()), static_cast<int>(gettid()), toString(record.level));
    if (line.capacity() < 2 * kTypicalLine) line.reserve(2 * kTypicalLine);
    line.assign(head);
    line += '[';
    line += record.subsystem;
    line += ':';
    line += record.category;
    line += "] ";
    std::string_view message = record.message;
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    for (char c : message) {
        line += c;
        if (c == '\n') line += "    ";  // continuation lines stay with their record
    }
    line += '\n';
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

int journalPriority(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return 7;
    case LogLevel::Info: return 6;
    case LogLevel::Default: return 5;
    case LogLevel::Error: return 3;
    case LogLevel::Fault: return 2;
    }
    return 5;
}

void appendField(std::string& datagram, const char* name, std::string_view value) {
    datagram += name;
    if (value.find('\n') == std::string_view::npos) {
        datagram += '=';
        datagram += value;
    } else {
        // A value with newlines is sent as a little-endian 64-bit length and raw bytes.
        datagram += '\n';
        std::uint64_t size = value.size();
        for (int i = 0; i < 8; ++i) datagram += static_cast<char>((size >> (8 * i)) & 0xff);
        datagram += value;
    }
    datagram += '\n';
}

// Whether stderr is already connected to the journal (a service's output).
bool stderrIsJournalStream() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long dev = 0, ino = 0;
    if (std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
    struct stat st{};
    if (fstat(STDERR_FILENO, &st) != 0) return false;
    return st.st_dev == dev && st.st_ino == ino;
}

// Called with outputMutex held. False when the record did not reach journald.
bool sendToJournal(State& s, const LogRecord& record) {
    if (!gJournal.load()) return false;
    if (s.journalState == kUnset) {
        s.journalState = access(s.journalPath.c_str(), F_OK) == 0 ? 1 : 0;
        s.stderrIsJournal = s.journalState == 1 && stderrIsJournalStream();
    }
    if (s.journalState != 1) return false;
    if (s.journalSocket < 0) {
        s.journalSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s.journalSocket < 0) return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (s.journalPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, s.journalPath.c_str(), s.journalPath.size() + 1);

    std::string& datagram = s.journalDatagram;  // reused: a record costs no allocation once warm
    datagram.clear();
    if (datagram.capacity() < 2 * kTypicalLine) datagram.reserve(2 * kTypicalLine);
    appendField(datagram, "MESSAGE", record.message);
    appendField(datagram, "PRIORITY", std::to_string(journalPriority(record.level)));
    appendField(datagram, "SYSLOG_IDENTIFIER", processName());
    appendField(datagram, "TID", std::to_string(gettid()));
    appendField(datagram, "VORN_SUBSYSTEM", record.subsystem);
    appendField(datagram, "VORN_CATEGORY", record.category);
    ssize_t sent = sendto(s.journalSocket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent == static_cast<ssize_t>(datagram.size());
}

void deliver(const LogRecord& record) {
    State& s = state();
    const bool emitted = static_cast<int>(record.level) >= gMinimumLevel.load(std::memory_order_relaxed);
    {
        std::lock_guard lock(s.captureMutex);
        for (auto& [token, capture] : s.captures)
            if (capture.from ? record.level >= *capture.from : emitted) capture.records.push_back(record);
    }
    if (!emitted) return;  // enabled only for a capture
    std::lock_guard lock(s.outputMutex);
    const bool journaled = sendToJournal(s, record);
    if (gStderr.load(std::memory_order_relaxed) && !(journaled && s.stderrIsJournal)) {
        stderrLine(record, s.stderrText);
        writeAll(STDERR_FILENO, s.stderrText);
    }
}

}  // namespace

const char* toString(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "Debug";
    case LogLevel::Info: return "Info";
    case LogLevel::Default: return "Default";
    case LogLevel::Error: return "Error";
    case LogLevel::Fault: return "Fault";
    }
    return "Unknown";
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

bool Logger::isEnabled(LogLevel level) const {
    return static_cast<int>(level) >= threshold();
}

// Each thread formats into a record of its own that keeps its capacity, so a
// warm log line allocates nothing (a host logs on every touch frame). A record
// logged while formatting another (a description that logs) gets a fresh one.
void Logger::emit(LogLevel level, const char* format, const LogArgument* args, std::size_t count) const {
    thread_local LogRecord scratch;
    thread_local bool busy = false;
    const bool privateShown = LogSystem::privateLoggingEnabled();
    if (busy) {
        LogRecord nested{level, subsystem_, category_, {}};
        formatLogMessage(nested.message, format, args, count, privateShown);
        deliver(nested);
        return;
    }
    busy = true;
    if (scratch.message.capacity() < kTypicalLine) scratch.message.reserve(kTypicalLine);
    scratch.level = level;
    scratch.subsystem.assign(subsystem_);
    scratch.category.assign(category_);
    formatLogMessage(scratch.message, format, args, count, privateShown);
    busy = false;
    deliver(scratch);
}

void LogSystem::setMinimumLevel(LogLevel level) {
    initialize();
    gMinimumLevel.store(static_cast<int>(level));
    updateThreshold();
}

LogLevel LogSystem::minimumLevel() {
    initialize();
    return static_cast<LogLevel>(gMinimumLevel.load());
}

void LogSystem::setPrivateLoggingEnabled(bool enabled) {
    initialize();
    gPrivate.store(enabled ? 1 : 0);
}

bool LogSystem::privateLoggingEnabled() {
    int value = gPrivate.load(std::memory_order_relaxed);
    if (value == kUnset) {
        initialize();
        value = gPrivate.load();
    }
    return value == 1;
}

void LogSystem::setStderrEnabled(bool enabled) { gStderr.store(enabled); }
bool LogSystem::stderrEnabled() { return gStderr.load(); }

void LogSystem::setJournalSocketPath(std::string path) {
    State& s = state();
    std::lock_guard lock(s.outputMutex);
    s.journalPath = std::move(path);
    s.journalState = kUnset;  // looked up again on the next record
}

void LogSystem::setJournalEnabled(bool enabled) { gJournal.store(enabled); }

void LogSystem::flush() {
    // Records are written with write(2) while outputMutex is held; taking it
    // waits for one in flight.
    std::lock_guard lock(state().outputMutex);
}

std::uint64_t LogSystem::addStateHandler(std::string title, StateHandler handler) {
    State& s = state();
    std::lock_guard lock(s.handlerMutex);
    const std::uint64_t token = s.nextHandler++;
    s.handlers.emplace(token, Handler{std::move(title), std::move(handler)});
    return token;
}

void LogSystem::removeStateHandler(std::uint64_t token) {
    State& s = state();
    std::lock_guard lock(s.handlerMutex);
    s.handlers.erase(token);
}

std::vector<std::pair<std::string, std::string>> LogSystem::collectState() {
    std::vector<Handler> handlers;
    {
        State& s = state();
        std::lock_guard lock(s.handlerMutex);
        for (const auto& [token, handler] : s.handlers) handlers.push_back(handler);
    }
    std::vector<std::pair<std::string, std::string>> result;
    for (const Handler& h : handlers) result.emplace_back(h.title, h.handler ? h.handler() : std::string());
    return result;
}

void LogSystem::dumpState() {
    static const Logger log("com.quorvin.vorn", "State");
    for (const auto& [title, text] : collectState()) log.notice("State of %{public}s:\n%@", title, text);
}

namespace {
std::uint64_t addCapture(std::optional<LogLevel> from) {
    initialize();
    std::uint64_t token = 0;
    {
        State& s = state();
        std::lock_guard lock(s.captureMutex);
        token = s.nextCapture++;
        s.captures.emplace(token, Capture{from, {}});
    }
    updateThreshold();
    return token;
}
}  // namespace

LogCapture::LogCapture() : token_(addCapture(std::nullopt)) {}
LogCapture::LogCapture(LogLevel from) : token_(addCapture(from)) {}

LogCapture::~LogCapture() {
    {
        State& s = state();
        std::lock_guard lock(s.captureMutex);
        s.captures.erase(token_);
    }
    updateThreshold();
}

std::vector<LogRecord> LogCapture::records() const {
    State& s = state();
    std::lock_guard lock(s.captureMutex);
    auto it = s.captures.find(token_);
    return it == s.captures.end() ? std::vector<LogRecord>{} : it->second.records;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> result;
    for (auto& record : records()) result.push_back(std::move(record.message));
    return result;
}

bool LogCapture::contains(const std::string& message) const {
    for (const auto& m : messages())
        if (m == message) return true;
    return false;
}

bool LogCapture::containsSubstring(const std::string& text) const {
    for (const auto& m : messages())
        if (m.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    State& s = state();
    std::lock_guard lock(s.captureMutex);
    if (auto it = s.captures.find(token_); it != s.captures.end()) it->second.records.clear();
}

}  // namespace vorn
