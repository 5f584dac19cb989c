#include "Log/Log.h"

#include "Foundation/Error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorn {
namespace {

// Counts how often the log asked for its description.
struct Counted {
    std::atomic<int>* calls;
    std::string description() const {
        ++*calls;
        return "counted";
    }
};

// Sends fd 2 to a temporary file while alive.
class StderrRedirect {
public:
    StderrRedirect() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) { dup2(fileno(file_), STDERR_FILENO); }
    ~StderrRedirect() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::string result;
        std::rewind(file_);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) result.append(buffer, n);
        return result;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

const std::regex kLinePrefix(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} LogTests\[\d+:\d+\] )");

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        LogSystem::setMinimumLevel(LogLevel::Info);
        LogSystem::setPrivateLoggingEnabled(false);
        LogSystem::setStderrEnabled(true);
        LogSystem::setJournalEnabled(false);
    }
    void TearDown() override {
        LogSystem::setMinimumLevel(LogLevel::Info);
        LogSystem::setPrivateLoggingEnabled(false);
        LogSystem::setJournalEnabled(false);
        LogSystem::setJournalSocketPath("/run/systemd/journal/socket");
    }
    const Logger log_{"com.quorvin.orvelle", "General"};
};

TEST_F(LogTest, PrivateStringShowsPrivateOnStderrAndInCapture) {
    LogCapture capture;
    StderrRedirect err;
    log_.error("Failed to load %@ for %{public}@ (%d)", std::string("/Users/ann/secret"), std::string("Keynote"), 3);
    const std::string out = err.text();

    EXPECT_EQ(capture.messages(), std::vector<std::string>{"Failed to load <private> for Keynote (3)"});
    EXPECT_TRUE(std::regex_search(out, kLinePrefix)) << out;
    EXPECT_NE(out.find("] Error [com.quorvin.orvelle:General] Failed to load <private> for Keynote (3)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("secret"), std::string::npos);
}

TEST_F(LogTest, PrivateLoggingSwitchShowsValues) {
    LogCapture capture;
    const Error error("com.quorvin.test", 7);
    log_.info("%@ / %@", std::string("ann"), error);
    LogSystem::setPrivateLoggingEnabled(true);
    log_.info("%@ / %@", std::string("ann"), error);
    LogSystem::setPrivateLoggingEnabled(false);
    log_.info("%@", std::string("ann"));

    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"<private> / <private>", "ann / " + error.description(), "<private>"}));
}

TEST_F(LogTest, MultiLineMessageStaysOneIndentedRecord) {
    StderrRedirect err;
    log_.notice("%{public}s", "first\nsecond\n");
    const std::vector<std::string> out = lines(err.text());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(std::regex_search(out[0], kLinePrefix));
    EXPECT_NE(out[0].find("] Default [com.quorvin.orvelle:General] first"), std::string::npos) << out[0];
    EXPECT_EQ(out[1], "    second");
}

TEST_F(LogTest, LevelsBelowMinimumAreDisabled) {
    const LogLevel levels[] = {LogLevel::Debug, LogLevel::Info, LogLevel::Default, LogLevel::Error, LogLevel::Fault};
    for (LogLevel minimum : levels) {
        LogSystem::setMinimumLevel(minimum);
        for (LogLevel level : levels)
            EXPECT_EQ(log_.isEnabled(level), level >= minimum) << toString(minimum) << " " << toString(level);
    }
}

TEST_F(LogTest, DisabledLevelFormatsNothing) {
    LogSystem::setStderrEnabled(false);
    LogCapture capture;
    std::atomic<int> calls = 0;
    log_.debug("%@", Counted{&calls});
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(capture.records().empty());

    log_.info("%@", Counted{&calls});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.records().size(), 1u);
}

TEST_F(LogTest, DebugCaptureEnablesDebugOnlyWhileAlive) {
    StderrRedirect err;
    {
        LogCapture capture(LogLevel::Debug);
        EXPECT_TRUE(log_.isEnabled(LogLevel::Debug));
        log_.debug("details %d", 1);
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"details 1"});
    }
    EXPECT_FALSE(log_.isEnabled(LogLevel::Debug));
    EXPECT_EQ(err.text(), "") << "a record enabled only for a capture is not written out";
}

TEST_F(LogTest, CaptureKeepsExactRecordsUntilCleared) {
    LogSystem::setStderrEnabled(false);
    LogCapture outer;
    const Logger other("com.quorvin.dvy", "Auth");
    log_.error("one %u", 1u);
    {
        LogCapture inner;
        other.fault("two %{public}@", std::string("x"));
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"two x"});
    }
    const std::vector<LogRecord> records = outer.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::Error);
    EXPECT_EQ(records[0].subsystem, "com.quorvin.orvelle");
    EXPECT_EQ(records[0].category, "General");
    EXPECT_EQ(records[1].level, LogLevel::Fault);
    EXPECT_EQ(records[1].subsystem, "com.quorvin.dvy");
    EXPECT_EQ(records[1].category, "Auth");
    EXPECT_TRUE(outer.contains("one 1"));
    EXPECT_FALSE(outer.contains("one"));
    EXPECT_TRUE(outer.containsSubstring("wo x"));

    outer.clear();
    EXPECT_TRUE(outer.records().empty());
}

TEST_F(LogTest, ConcurrentRecordsAreWholeLines) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 200;
    LogCapture capture;
    StderrRedirect err;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([this, t] {
                for (int i = 0; i < kRecords; ++i)
                    log_.info("thread %d record %d %{public}s", t, i, std::string(100, 'a' + t).c_str());
            });
    }
    const std::vector<std::string> out = lines(err.text());
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kThreads * kRecords));
    std::set<std::string> seen;
    for (const std::string& line : out) {
        ASSERT_TRUE(std::regex_search(line, kLinePrefix)) << line;
        const std::size_t at = line.find("] Info [com.quorvin.orvelle:General] thread ");
        ASSERT_NE(at, std::string::npos) << line;
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "] Info [com.quorvin.orvelle:General] thread %d record %d", &t, &i), 2);
        EXPECT_TRUE(line.ends_with(" " + std::string(100, 'a' + t))) << line;
        seen.insert(std::to_string(t) + ":" + std::to_string(i));
    }
    EXPECT_EQ(seen.size(), out.size());
    EXPECT_EQ(capture.records().size(), out.size());
}

// A datagram socket standing in for journald's.
class FakeJournal {
public:
    FakeJournal() {
        char dir[] = "/tmp/vorn-log-XXXXXX";
        dir_ = mkdtemp(dir);
        path_ = dir_ + "/socket";
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~FakeJournal() {
        close(fd_);
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string receive() {
        char buffer[65536];
        ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

private:
    std::string dir_, path_;
    int fd_ = -1;
};

TEST_F(LogTest, JournalGetsNativeFields) {
    FakeJournal journal;
    LogSystem::setJournalSocketPath(journal.path());
    LogSystem::setJournalEnabled(true);
    StderrRedirect err;
    log_.error("bad %{public}s", "one\ntwo");
    const std::string datagram = journal.receive();

    const std::string multiLine = "one\ntwo";
    std::string message = "MESSAGE\n";
    message += static_cast<char>(std::string("bad " + multiLine).size());
    message += std::string(7, '\0') + "bad " + multiLine + "\n";
    EXPECT_EQ(datagram.rfind(message, 0), 0u) << datagram;
    EXPECT_NE(datagram.find("\nPRIORITY=3\n"), std::string::npos);
    EXPECT_NE(datagram.find("\nSYSLOG_IDENTIFIER=LogTests\n"), std::string::npos);
    EXPECT_NE(datagram.find("\nVORN_SUBSYSTEM=com.quorvin.orvelle\n"), std::string::npos);
    EXPECT_NE(datagram.find("\nVORN_CATEGORY=General\n"), std::string::npos);
    EXPECT_NE(err.text().find("bad one\n    two\n"), std::string::npos) << "stderr is not the journal";
}

TEST_F(LogTest, MissingJournalFallsBackToStderr) {
    LogSystem::setJournalSocketPath("/nonexistent/vorn/journal/socket");
    LogSystem::setJournalEnabled(true);
    StderrRedirect err;
    log_.error("still %s", "here");
    EXPECT_NE(err.text().find("] Error [com.quorvin.orvelle:General] still <private>\n"), std::string::npos);
}

TEST_F(LogTest, StateHandlersAreCollectedInOrderAndDumped) {
    LogSystem::setStderrEnabled(false);
    const std::uint64_t first = LogSystem::addStateHandler("pupild State", [] { return std::string("{Browser = OFF}"); });
    const std::uint64_t second = LogSystem::addStateHandler("Other", [this] {
        log_.info("a handler may log");  // runs outside the log's locks
        return std::string("{}");
    });
    const std::uint64_t removed = LogSystem::addStateHandler("Gone", [] { return std::string("x"); });
    LogSystem::removeStateHandler(removed);

    using State = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(LogSystem::collectState(), (State{{"pupild State", "{Browser = OFF}"}, {"Other", "{}"}}));

    LogCapture capture;
    LogSystem::dumpState();
    LogSystem::setPrivateLoggingEnabled(true);
    LogSystem::dumpState();
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{
                                      "a handler may log", "State of pupild State:\n<private>", "State of Other:\n<private>",
                                      "a handler may log", "State of pupild State:\n{Browser = OFF}", "State of Other:\n{}"}));
    LogSystem::removeStateHandler(first);
    LogSystem::removeStateHandler(second);
    EXPECT_TRUE(LogSystem::collectState().empty());
}

// Settings read from the environment when the log first starts, checked in a
// fresh process each.
struct EnvironmentCase {
    const char* name;
    const char* variable;
    const char* value;
    int expected;  // the minimum level, or whether private logging is on
    const char* stderrText;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.variable << "=" << c.value; }

class LogEnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(LogEnvironmentTest, StartsWithSetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EnvironmentCase& c = GetParam();
    setenv(c.variable, c.value, 1);
    const bool level = std::strcmp(c.variable, "VORN_LOG_LEVEL") == 0;
    EXPECT_EXIT(std::_Exit(level ? static_cast<int>(LogSystem::minimumLevel()) : LogSystem::privateLoggingEnabled()),
                testing::ExitedWithCode(c.expected), c.stderrText);
    unsetenv(c.variable);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogEnvironmentTest,
                         testing::Values(EnvironmentCase{"debug", "VORN_LOG_LEVEL", "debug", 0, ""},
                                         EnvironmentCase{"upper_case_error", "VORN_LOG_LEVEL", "ERROR", 3, ""},
                                         EnvironmentCase{"fault", "VORN_LOG_LEVEL", "fault", 4, ""},
                                         EnvironmentCase{"unknown_is_default", "VORN_LOG_LEVEL", "loud", 2,
                                                         "Unknown VORN_LOG_LEVEL \"loud\"; using default"},
                                         EnvironmentCase{"info", "VORN_LOG_LEVEL", "info", 1, ""},
                                         EnvironmentCase{"empty_is_default", "VORN_LOG_LEVEL", "", 2, ""},
                                         EnvironmentCase{"private_on", "VORN_LOG_PRIVATE", "1", 1, ""},
                                         EnvironmentCase{"private_off", "VORN_LOG_PRIVATE", "0", 0, ""}),
                         [](const testing::TestParamInfo<EnvironmentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
