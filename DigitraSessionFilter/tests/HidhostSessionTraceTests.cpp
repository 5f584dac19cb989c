// The recorded session traces replayed through hidhost and the plug-in, as
// the event system would host it: the lines that come out, in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

struct HostRun {
    int status = -1;
    std::vector<std::string> lines;

    std::vector<std::string> matching(const std::string& pattern) const {
        std::regex re(pattern);
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (std::regex_search(l, re)) out.push_back(l);
        return out;
    }
    // Index of the first line matching, or -1.
    long find(const std::string& pattern, std::size_t from = 0) const {
        std::regex re(pattern);
        for (std::size_t i = from; i < lines.size(); ++i)
            if (std::regex_search(lines[i], re)) return static_cast<long>(i);
        return -1;
    }
};

std::string buildDir() {
    const char* dir = std::getenv("VORN_TEST_BINARY_DIR");
    return dir ? dir : "";
}

// hidhost on a fresh root, bounded to 60 s, its log discarded.
HostRun replay(const std::string& trace) {
    std::string pattern = (std::filesystem::temp_directory_path() / "digitra-host-XXXXXX").string();
    HostRun run;
    if (!::mkdtemp(pattern.data())) return run;
    const std::string command = "timeout 60 '" + buildDir() + "/bin/hidhost' --session-filter '" + buildDir() +
                                "/plugins/DigitraSessionFilter.so' --quiet --root '" + pattern + "' '" +
                                DIGITRA_SOURCE_DIR + "/traces/" + trace + ".jsonl' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buf[8192];
    while (std::fgets(buf, sizeof buf, pipe)) {
        std::string l(buf);
        l.erase(l.find_last_not_of("\n") + 1);
        run.lines.push_back(l);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return run;
}

const std::string kStylusWrite = "^write 0x100000B11 LumbrelMessage ";
const std::string kTouchWrite = "^write 0x100000D20 ExternalMessage ";

TEST(HidhostSessionTraces, Pairing_WritesDescriptorHostStateScanPlanStimSettingHostReadyInOrder) {
    HostRun r = replay("pairing");
    ASSERT_EQ(r.status, 0);
    const long descriptor = r.find(kTouchWrite + "03 00 01 0a 00 10 00 01 00 00");
    const long hostState = r.find(kStylusWrite + "02 05 04 00 02 00 00 00$");
    const long scanPlan = r.find(kStylusWrite + "02 01 ");
    const long stim = r.find(kStylusWrite + "02 02 ");
    const long hostReady = r.find(kStylusWrite + "02 06 01 00 01$");
    ASSERT_GE(descriptor, 0);
    EXPECT_LT(descriptor, hostState);
    EXPECT_LT(hostState, scanPlan);
    EXPECT_LT(scanPlan, stim);
    EXPECT_LT(stim, hostReady);
    EXPECT_EQ(r.matching(kStylusWrite + "02 06").size(), 1u);  // the early Host Ready was withheld
    EXPECT_EQ(r.matching(kTouchWrite + "03 00 ")[0].size(), std::string(kTouchWrite).size() - 1 + 46 * 3 - 1);
    EXPECT_EQ(r.matching("^notify com.quorvin.hid.sessionFilterPlugin.lumbrelManager.willPowerOn$").size(), 1u);
    EXPECT_EQ(r.matching("^release 0$").size(), 1u);
}

TEST(HidhostSessionTraces, TipTouchLift_TouchingAndNotTouching200msAfterTheLift_NothingAfterTheClose) {
    HostRun r = replay("tip-touch-lift");
    ASSERT_EQ(r.status, 0);
    auto tips = r.matching(kStylusWrite + "02 07 04 00 0[12] 00 00 00$");
    ASSERT_EQ(tips.size(), 3u);  // touch; not touching after the hover; touch again before the close
    EXPECT_NE(tips[0].find("02 00 00 00"), std::string::npos);
    EXPECT_NE(tips[1].find("01 00 00 00"), std::string::npos);
    // The lift at 1212 ms is followed by the last frame before 1412 ms (none), and the
    // not-touching write comes before the sync pulse at 1.5 s.
    const long lift = r.find("^out Digitizer\\(t=1212000000 ");
    const long notTouching = r.find(kStylusWrite + "02 07 04 00 01 00 00 00$");
    const long pulse = r.find("^pulse 1$");
    EXPECT_LT(lift, notTouching);
    EXPECT_LT(notTouching, pulse);
    EXPECT_EQ(r.matching("^analytics com.quorvin.tallyport.touch_scribbet_usage .*\"Bucket1\":1.99").size(), 1u);
    const long close = r.find("^close$");
    ASSERT_GE(close, 0);
    EXPECT_EQ(r.find("^(write|out|output|counter|analytics) ", static_cast<std::size_t>(close)), -1);
}

TEST(HidhostSessionTraces, PressureCorrection_CorrectedCopiesGoOutAndComeBackAsUpdates) {
    HostRun r = replay("pressure-correction");
    ASSERT_EQ(r.status, 0);
    auto predicted = r.matching("^out Digitizer\\(t=1602500000 .*willUpdate=1024");
    ASSERT_EQ(predicted.size(), 1u);
    EXPECT_NE(predicted[0].find("pressure=40"), std::string::npos);
    const long output = r.find("^output 0x100000D20 Digitizer\\(t=1602500000 .*didUpdate=1024");
    const long back = r.find("^out Digitizer\\(t=1602500000 .*didUpdate=1024");
    ASSERT_GE(output, 0);
    EXPECT_LT(output, back);
    EXPECT_NE(r.lines[static_cast<std::size_t>(back)].find("pressure=200"), std::string::npos);
    auto synced = r.matching("^output 0x100000D20 Digitizer\\(t=1610000000 .*pressure=150");
    EXPECT_EQ(synced.size(), 1u);
}

TEST(HidhostSessionTraces, BadLines_PrintBadAndTheReplayGoesOn) {
    HostRun r = replay("bad-lines");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.matching("^bad .*bad-lines.jsonl:[0-9]+$").size(), 5u);
    EXPECT_GE(r.find("^out Digitizer\\(t=1140000000 "), r.find("^bad "));
    EXPECT_EQ(r.matching(kStylusWrite + "02 07 04 00 02 00 00 00$").size(), 1u);
}

}  // namespace
