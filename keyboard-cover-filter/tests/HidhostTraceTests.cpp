// Replays the recorded traces through hidhost and the plug-in, as the event
// host would, and checks the events that come out.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct HostRun {
    int status = -1;
    std::vector<std::string> lines;  // standard output

    std::vector<std::string> matching(const std::string& pattern) const {
        std::regex re(pattern);
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (std::regex_search(l, re)) out.push_back(l);
        return out;
    }
    // Sum of the number that the pattern's group captures, over every match on "out" lines.
    double sum(const std::string& pattern) const {
        std::regex re(pattern);
        double total = 0;
        for (const auto& l : lines) {
            if (l.rfind("out ", 0) != 0) continue;
            for (auto it = std::sregex_iterator(l.begin(), l.end(), re); it != std::sregex_iterator(); ++it)
                total += std::stod((*it)[1]);
        }
        return total;
    }
};

// Runs hidhost with the arguments, for at most 30 s, with its log on stderr
// discarded (or read as further lines).
HostRun hidhost(std::vector<std::string> args, bool readStderr = false) {
    HostRun run;
    std::vector<std::string> argv{FENDLET_HIDHOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    int out[2];
    if (::pipe(out) != 0) return run;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        if (readStderr) {
            ::dup2(out[1], 2);
        } else {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
        }
        ::close(out[0]);
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (std::chrono::steady_clock::now() >= deadline) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

const std::string kPointerDX = "^out Pointer\\([^)]* dx=([-0-9.e+]+)";
const std::string kPointerDY = "^out Pointer\\([^)]* dy=([-0-9.e+]+)";

std::string plugin() { return FENDLET_PLUGIN_PATH; }
std::string trace(const std::string& name) { return std::string(FENDLET_SOURCE_DIR) + "/traces/" + name + ".jsonl"; }

HostRun replay(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--filter", plugin(), "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(trace(name));
    return hidhost(args);
}

}  // namespace

TEST(HidhostTraces, OneFingerMovesThePointer) {
    HostRun r = replay("one-finger-pointer");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.matching("^match YES score 500$").size(), 1u);
    EXPECT_GT(r.sum(kPointerDX), 200);  // 29 moves of 10 units, less the pointer's start-up
    EXPECT_EQ(r.sum(kPointerDY), 0);
    EXPECT_TRUE(r.matching("Scroll\\(|Scale\\(|Rotation\\(|Button\\(").empty());
    EXPECT_EQ(r.matching("^cancelled YES$").size(), 1u);
}

TEST(HidhostTraces, TwoFingersScroll) {
    HostRun r = replay("two-finger-scroll");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.matching("Scroll\\([^)]*phase=Began").size(), 1u);
    EXPECT_GT(r.matching("Scroll\\([^)]*phase=Changed").size(), 10u);
    EXPECT_EQ(r.matching("Scroll\\([^)]*phase=Ended").size(), 1u);
    EXPECT_GT(r.sum("Scroll\\([^)]* y=([-0-9.e+]+)"), 50);  // the fingers move down: the content scrolls up
    EXPECT_TRUE(r.matching("Scale\\(|Rotation\\(|Button\\(").empty());
    EXPECT_EQ(r.sum(kPointerDX), 0);
}

TEST(HidhostTraces, APinchScales) {
    HostRun r = replay("pinch-scale");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.matching("Scale\\([^)]*phase=Began[^)]*z=0\\.").size(), 1u);  // spreading: positive
    EXPECT_GT(r.matching("Scale\\([^)]*phase=Changed[^)]*z=0\\.").size(), 10u);
    EXPECT_EQ(r.matching("Scale\\([^)]*phase=Ended").size(), 1u);
    EXPECT_TRUE(r.matching("Rotation\\(|Button\\(|Scroll\\([^)]*phase=(Began|Changed)").empty());
}

TEST(HidhostTraces, ATwistRotates) {
    HostRun r = replay("twist-rotate");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.matching("Rotation\\([^)]*phase=Began[^)]*z=-0\\.").size(), 1u);
    EXPECT_GT(r.matching("Rotation\\([^)]*phase=Changed[^)]*z=-0\\.").size(), 10u);
    EXPECT_EQ(r.matching("Rotation\\([^)]*phase=Ended").size(), 1u);
    EXPECT_TRUE(r.matching("Scale\\(|Button\\(|Scroll\\([^)]*phase=(Began|Changed)").empty());
}

TEST(HidhostTraces, ATapClicksWithPressThenRelease) {
    HostRun r = replay("tap-click", {"--set", "TapToClickEnabled=true"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.matching("^set TapToClickEnabled = 1: YES$").size(), 1u);
    std::vector<std::string> buttons = r.matching("Button\\(");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(std::regex_search(buttons[0], std::regex("^dispatch .*Button\\([^)]*mask=1 number=1 state=1\\)")));
    EXPECT_TRUE(std::regex_search(buttons[1], std::regex("^out .*Button\\([^)]*mask=0 number=1 state=0\\)")));

    HostRun off = replay("tap-click");
    ASSERT_EQ(off.status, 0);
    EXPECT_TRUE(off.matching("Button\\(").empty());
}

TEST(HidhostTraces, ARestingThumbDoesNotMoveThePointer) {
    HostRun r = replay("resting-thumb");
    ASSERT_EQ(r.status, 0);
    // The finger moves 200 units; the pointer follows it alone (the thumb is not averaged in).
    const double dx = r.sum(kPointerDX);
    EXPECT_GT(dx, 100);
    EXPECT_LE(dx, 200);
    // The last ten touching frames move only the thumb: no pointer motion at all.
    for (std::uint64_t k = 0; k < 10; ++k) {
        const std::string t = std::to_string(1224000000ull + 8000000ull * k);
        EXPECT_EQ(r.matching("^out Pointer\\(t=" + t + " [^)]*dx=0 dy=0").size(), 1u) << t;
    }
    EXPECT_TRUE(r.matching("Scale\\(|Rotation\\(|Button\\(|Scroll\\([^)]*phase=(Began|Changed)").empty());
}

TEST(HidhostTraces, TheSurfaceButtonPressesAndReleases) {
    HostRun r = replay("button-click");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> buttons = r.matching("Button\\(");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(std::regex_search(buttons[0], std::regex("buttons=1\\) \\[Button\\([^)]*mask=1 number=1 state=1")));
    EXPECT_TRUE(std::regex_search(buttons[1], std::regex("buttons=0\\) \\[Button\\([^)]*mask=0 number=1 state=0")));
}

TEST(HidhostTraces, QuietSilencesThePluginsOwnLogToo) {
    // The plug-in carries its own copy of the platform log; --quiet reaches it.
    const std::string logLine = "\\[com\\.quorvin\\.Fendlet:ServiceFilter\\]";
    HostRun loud = hidhost({"--filter", plugin(), trace("tap-click")}, true);
    ASSERT_EQ(loud.status, 0);
    EXPECT_FALSE(loud.matching(logLine).empty());
    HostRun quiet = hidhost({"--filter", plugin(), "--quiet", trace("tap-click")}, true);
    ASSERT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.matching(logLine).empty());
    EXPECT_FALSE(quiet.matching("^out ").empty());
}

TEST(HidhostTraces, UnreadableLinesAndBadContactsAreSkippedAndTheReplayGoesOn) {
    const auto dir = std::filesystem::temp_directory_path() / ("fendlet-bad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "bad.jsonl").string();
    {
        std::ofstream f(path);
        f << R"({"t": 1000000000, "mask": 3, "contacts": [{"index": 0, "x": 0.5, "y": 0.5, "touch": 1, "mask": 3}]})" "\n"
          << R"({"t": 1008000000, "mask": 4, "contacts": [{"index": 0, "x": 0.5)" "\n"
          << R"({"t": 1016000000, "count": 3, "contacts": [{"index": 0, "x": 0.5, "y": 0.5, "touch": 1}]})" "\n"
          << R"({"t": 1024000000, "mask": 4, "contacts": [{"index": 0, "x": 0.51, "y": 0.5, "touch": 1},)"
          << R"( {"index": 14, "x": 0.5, "y": 0.5, "touch": 1}]})" "\n"
          << R"({"t": 1032000000, "mask": 4, "contacts": [{"index": -1, "x": 0.5, "y": 0.5, "touch": 1},)"
          << R"( {"index": 0, "x": 0.52, "y": 0.5, "touch": 1}]})" "\n"
          << R"({"t": 1040000000, "mask": 4, "contacts": [{"index": 0, "x": 0.53, "y": 0.5, "touch": 1},)"
          << R"( {"index": 0, "x": 0.6, "y": 0.5, "touch": 1}]})" "\n"
          << R"({"t": 1048000000, "mask": 4, "contacts": [{"index": 0, "x": 0.54, "y": 0.5, "touch": 1, "mask": 4}]})" "\n";
    }
    HostRun r = hidhost({"--filter", plugin(), "--quiet", path});
    std::filesystem::remove_all(dir);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.matching("^bad .*:2$").size(), 1u);  // cut short
    EXPECT_EQ(r.matching("^bad .*:3$").size(), 1u);  // wrong count
    EXPECT_TRUE(r.matching("^drop").empty());
    // Each frame with a bad contact goes on with its good one: index 0, handed
    // on as index 1, the only contact left in the frame.
    for (const char* t : {"1024000000", "1032000000", "1040000000", "1048000000"})
        EXPECT_EQ(r.matching(std::string("^out Pointer\\(t=") + t + "[^[]*\\[Digitizer[^[]*\\[Digitizer\\([^)]*index=1 identity=2[^)]*\\)\\]\\]$").size(), 1u) << t;
}

TEST(HidhostTraces, CommandLine) {
    HostRun help = hidhost({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_FALSE(help.matching("^usage: hidhost --filter").empty());
    EXPECT_EQ(hidhost({}).status, 2);
    EXPECT_EQ(hidhost({"--filter", plugin(), "--bogus"}).status, 2);
    EXPECT_EQ(hidhost({"--filter", "/nonexistent/Filter.so"}).status, 1);
    HostRun get = hidhost({"--filter", plugin(), "--quiet", "--get", "ServiceFilterDebug"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.matching("^get ServiceFilterDebug = \\{$").size(), 1u);
    EXPECT_EQ(get.matching("^    activated = 1;$").size(), 1u);
}
