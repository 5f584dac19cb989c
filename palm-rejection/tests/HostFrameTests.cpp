// The library as a host sees it: loaded with dlopen, driven through the
// filter object's callbacks, observed through the identity bytes it writes
// back and the log it writes.
#include "FrameGenerator.h"
#include "KalmeraHost.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace kalmera::testing {
namespace {

void putU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

Contact finger(uint8_t id, float x, float y, uint8_t stage = 4, uint8_t identity = 0) {
    Contact c;
    c.pathId = id;
    c.stage = stage;
    c.identity = identity;
    c.x = x;
    c.y = y;
    c.major = 5000;
    c.minor = 4300;
    c.orientation = 0.3f;
    c.strength = 0.42f;
    c.density = 0.75f;
    return c;
}

FrameSpec frameWith(std::vector<Contact> contacts, uint8_t sequence = 1, uint32_t timeMs = 1000) {
    FrameSpec f;
    f.sequence = sequence;
    f.timeMs = timeMs;
    f.contacts = std::move(contacts);
    return f;
}

// Runs a scene and returns the identities written into its last frame.
std::map<int, int> lastIdentities(Host& host, const std::vector<FrameSpec>& frames) {
    std::map<int, int> out;
    for (const FrameSpec& spec : frames) {
        std::vector<uint8_t> bytes = encodeFrame(spec);
        EXPECT_EQ(host.process(bytes), 1);
        out.clear();
        for (const Contact& c : spec.contacts) out[c.pathId] = Host::identityOf(bytes, c.pathId);
    }
    return out;
}

TEST(HostSurface, EveryExportResolves) {
    for (const char* name :
         {"DGCreateBinaryFilter", "KMBinaryFilterInit", "KMBinaryFilterProcessFrame", "KMBinaryFilterFree", "KalmeraVersionNumber",
          "KalmeraVersionString", "gKalmeraCookieByte", "gSineTable", "KMLoggingGeneral", "KMLoggingLightClassifier",
          "KMLoggingMetaClassifier", "KMLoggingClustering", "KMLoggingSummary", "KMLoggingFwCompare", "lsqrt", "rndllsqrt", "qsin",
          "qcos", "qatan2l", "alg_AverageAngles0_180", "alg_AreOrientationsPerpendicular", "alg_AreOrientationsParallel",
          "alg_CalculateAngleDiff", "alg_UpdateAngleMemory", "wFfuzzify", "wFfuzzifyDecreasing", "wFfuzzifyAndClip",
          "wFfuzzifyAndClipDecreasing", "wFtoRepulsion", "fclip", "safe_lldivide", "get_mean", "get_var", "recursive_mean",
          "recursive_var", "alg_InitVaporelPlatformSpecifics", "alg_InitRowColXYConvert", "alg_DeriveSurfaceAlgParams",
          "Ypos2Erow_float", "Xpos2Ecol_float", "Ypos2Brow", "Xpos2Bcol", "alg_ComputeMinDistToEdges", "alg_FindSwipeEdgeType",
          "alg_InitTimeState", "alg_UpdateTimeState", "alg_ReconstructPathTrajectories", "alg_LoadPathsFromLumbrelHost",
          "alg_ComputeContactEccentricity", "CovarianceToEllipseAxes", "alg_SmoothEllipseAxes", "alg_SustainPeakEllipseAxes",
          "alg_GaussianMixtureModelClustering", "alg_getClusterLevelFeatures", "alg_gmmCovObjectAdd", "alg_CalcMetaDists",
          "alg_CalculateMetaClassifierProbabilities", "normalizeMultiClassifierProbabilities", "alg_UpdateKalmeraFeatures",
          "alg_dist2weight", "alg_InterpretPathsPiecemeal", "alg_IdentifyPathsPiecemeal", "alg_ClassifyPalmsWithStylus",
          "alg_PathHasThumbEccentricity", "doOverlap", "alg_isPassiveStylus", "alg_isBreakingPalm", "alg_IsSmallContact",
          "alg_PathDefinitelyHasPalmSize", "alg_CountNonFingerPaths", "alg_UpdateTouchHoverDetectionFlags"})
        EXPECT_NE(dlsym(library(), name), nullptr) << name;
}

TEST(HostSurface, VersionDataAndCookie) {
    EXPECT_EQ(*symbol<const double*>("KalmeraVersionNumber"), 15.0);
    const std::string version = symbol<const char*>("KalmeraVersionString");
    EXPECT_EQ(version.rfind("@(#)", 0), 0u);
    EXPECT_NE(version.find("PROGRAM:Kalmera"), std::string::npos);
    EXPECT_NE(version.find("Kalmera-15"), std::string::npos);
    EXPECT_EQ(*symbol<const uint8_t*>("gKalmeraCookieByte"), 0);
    using Getter = const void* (*)();
    for (const char* getter : {"KMLoggingGeneral", "KMLoggingSummary"}) {
        auto get = symbol<Getter>(getter);
        ASSERT_NE(get, nullptr);
        EXPECT_NE(get(), nullptr);
        EXPECT_EQ(get(), get()) << "made once";
    }
}

TEST(HostSurface, InitEchoesTheSecondWordAndLogs) {
    StderrCapture log;
    auto create = symbol<KMCreateFn>("DGCreateBinaryFilter");
    KMBinaryFilterHost* f = create();
    ASSERT_NE(f, nullptr);
    int32_t config[2] = {0x1F, 0x5A5A1234};
    int32_t echo = 0;
    EXPECT_EQ(f->init(f, config, &echo), 1);
    EXPECT_EQ(echo, 0x5A5A1234);
    EXPECT_TRUE(log.has("Info", "General", "FamilyID=1f"));
    EXPECT_TRUE(log.has("Default", "General", "Kalmera plugin initialized"));
    EXPECT_EQ(f->free(f), 1);
}

// Frames the checks reject: the callback returns 1, logs the first failing
// check and leaves every byte of the buffer as it was.
struct Rejected {
    const char* name;
    std::vector<uint8_t> (*make)();
    const char* level;
    const char* message;
};

std::vector<uint8_t> palmFrame() {
    Contact palm = finger(3, 90000, 200000, 3, 10);
    palm.major = 32000;
    palm.minor = 22000;
    palm.strength = 5.5f;
    palm.density = 2.4f;
    return encodeFrame(frameWith({palm, finger(4, 60000, 60000, 3)}));
}

const Rejected kRejected[] = {
    {"seven bytes", [] { auto b = palmFrame(); b.resize(7); return b; }, "Debug",
     "Buffer too small (7 bytes) to contain a Binary Header (8 bytes)"},
    {"other format", [] { auto b = palmFrame(); b[0] = 0x75; return b; }, "Debug",
     "This frame (format 0x75) is not a precise path frame (format 0x76)"},
    {"header size 31", [] { auto b = palmFrame(); b[2] = 31; return b; }, "Error",
     "Header size (31 bytes) does not match that of a V4 Binary Frame Header (32 bytes)"},
    {"twenty bytes", [] { auto b = palmFrame(); b.resize(20); return b; }, "Error",
     "Buffer too small (20 bytes) to contain a V4 Binary Frame Header (32 bytes)"},
    {"path payload past the end", [] { auto b = palmFrame(); putU16(b, 14, 1); return b; }, "Error",
     "Buffer too small to contain a Path Payload"},
    {"gap and length near 64 KiB", [] { auto b = palmFrame(); putU16(b, 14, 0xFFFF); putU16(b, 16, 0xFFFF); return b; }, "Error",
     "Buffer too small to contain a Path Payload"},
    {"two contacts in 95 bytes", [] { auto b = palmFrame(); putU16(b, 16, 95); return b; }, "Error",
     "Payload too small (95 bytes) to contain 2 contacts (48 bytes each)"},
};

class HostRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(HostRejects, LogsAndLeavesTheBufferUnchanged) {
    Host host;
    StderrCapture log;
    std::vector<uint8_t> frame = GetParam().make();
    const std::vector<uint8_t> before = frame;
    EXPECT_EQ(host.process(frame), 1);
    EXPECT_EQ(frame, before);
    EXPECT_TRUE(log.has(GetParam().level, "General", GetParam().message)) << log.text();
    EXPECT_EQ(log.count("number_of_contacts="), 0u);
}

INSTANTIATE_TEST_SUITE_P(Frames, HostRejects, ::testing::ValuesIn(kRejected),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

TEST(HostFrames, EmptyHeaderOnlyFramePassesTheChecks) {
    Host host;
    StderrCapture log;
    std::vector<uint8_t> frame = encodeFrame(frameWith({}));
    ASSERT_EQ(frame.size(), 32u);
    EXPECT_EQ(host.process(frame), 1);
    EXPECT_TRUE(log.has("Info", "General", "Payload too small (0 bytes) to contain Lumbrel Data (36 bytes)")) << log.text();
    EXPECT_FALSE(log.has("Error", "General", ""));
}

TEST(HostFrames, StylusPayloadVariantsOnlyLog) {
    struct Case {
        const char* name;
        void (*patch)(std::vector<uint8_t>&);
        const char* message;  // nullptr: no stylus message at all
    };
    const Case cases[] = {
        {"valid", [](std::vector<uint8_t>&) {}, nullptr},
        {"version 2", [](std::vector<uint8_t>& b) { putU16(b, 32 + 48 + 4, 2); }, "Wrong stylus data"},
        {"bad signature", [](std::vector<uint8_t>& b) { b[32 + 48] ^= 1; }, "Wrong stylus data"},
        {"length field differs", [](std::vector<uint8_t>& b) { putU16(b, 32 + 48 + 6, 40); }, "Wrong stylus data"},
        {"short payload", [](std::vector<uint8_t>& b) { putU16(b, 20, 20); }, "Payload too small (20 bytes) to contain Lumbrel Data (36 bytes)"},
        {"past the end", [](std::vector<uint8_t>& b) { putU16(b, 18, 8); }, "Buffer too small to contain a Lumbrel Payload. No stylus data?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        StderrCapture log;
        FrameSpec spec = frameWith({finger(1, 60000, 60000, 4)});
        spec.stylus = Stylus{70000, 70000, 0.5f, 0.6f, 1000, 0, 1};
        std::vector<uint8_t> frame = encodeFrame(spec);
        c.patch(frame);
        EXPECT_EQ(host.process(frame), 1);
        for (const char* m : {"Wrong stylus data", "to contain Lumbrel Data", "No stylus data?"}) {
            EXPECT_EQ(log.text().find(m) != std::string::npos, c.message && std::string(c.message).find(m) != std::string::npos) << m;
        }
        EXPECT_GE(Host::identityOf(frame, 1), 0) << "the frame is still classified";
    }
}

// Identities from the host: 12 and above are the host's own; 9 to 11 only
// ever become palm identities.
TEST(HostIdentity, HostIdentitiesSurviveAndNineToElevenOnlyTurnPalm) {
    struct Case {
        ContactKind kind;
        uint8_t hostIdentity;
        std::vector<int> allowed;
    };
    const Case cases[] = {
        {ContactKind::Palm, 12, {12}},
        {ContactKind::Finger, 12, {12}},
        {ContactKind::Palm, 13, {13}},
        {ContactKind::Palm, 10, {6, 8}},
        {ContactKind::Finger, 10, {10}},
        {ContactKind::Finger, 11, {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.kind)) + " with host identity " + std::to_string(c.hostIdentity));
        Host host;
        StderrCapture log;
        FrameGenerator g(5);
        g.add({c.kind, 2, 0, 29, c.kind == ContactKind::Palm ? 100000.0f : 60000.0f, c.kind == ContactKind::Palm ? 210000.0f : 70000.0f, 0, 0,
               c.hostIdentity});
        for (const FrameSpec& spec : g.frames(30)) {
            std::vector<uint8_t> bytes = encodeFrame(spec);
            host.process(bytes);
            const int identity = Host::identityOf(bytes, 2);
            if (spec.sequence > 6) {
                EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), identity), c.allowed.end()) << "frame " << int(spec.sequence) << ": " << identity;
            }
        }
    }
}

TEST(HostIdentity, LargeDenseContactIsPalmAndFingertipIsFinger) {
    struct Case {
        const char* scene;
        std::map<int, std::vector<int>> expected;
    };
    const Case cases[] = {
        {"palm", {{1, {6, 8}}}},
        {"fingers", {{1, {2}}, {2, {2}}}},
        {"palm-and-finger", {{1, {6, 8}}, {2, {2}}}},
        {"mixed", {{1, {6, 8}}, {2, {2}}, {3, {2}}, {4, {2}}, {5, {2}}}},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.scene) + " seed " + std::to_string(seed));
            Host host;
            StderrCapture log;
            const auto ids = lastIdentities(host, *scenario(c.scene, 45, seed, 5));
            for (const auto& [id, allowed] : c.expected) {
                ASSERT_TRUE(ids.count(id));
                EXPECT_NE(std::find(allowed.begin(), allowed.end(), ids.at(id)), allowed.end()) << "path " << id << " is " << ids.at(id);
            }
        }
    }
}

TEST(HostIdentity, FrameClassShowsInTheSummaryLog) {
    const struct {
        const char* scene;
        const char* expected;
        const char* absent;
    } cases[] = {
        {"palm-and-finger", "######## PF--> Log prob for classes:", nullptr},
        {"fingers", ">>>>>>>> F --> Log prob for classes:", "PF-->"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        Host host;
        const std::vector<FrameSpec> frames = *scenario(c.scene, 40, 4);
        StderrCapture log;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (i == 20) log.clear();  // judge the settled frames
            std::vector<uint8_t> b = encodeFrame(frames[i]);
            host.process(b);
        }
        EXPECT_GE(log.count(std::string("[com.quorvin.Digitra.Kalmera:Summary] ") + c.expected), 15u);
        if (c.absent) {
            EXPECT_EQ(log.count(c.absent), 0u);
        }
    }
}

TEST(HostIdentity, FirstFrameOfALaterTouchIsUndecided) {
    Host host;
    StderrCapture log;
    std::vector<uint8_t> first = encodeFrame(frameWith({finger(1, 60000, 60000, 1)}, 1, 1000));
    host.process(first);
    EXPECT_EQ(Host::identityOf(first, 1), 0) << "first frame, confirmed at once, stage 1: not written";
    std::vector<uint8_t> second = encodeFrame(frameWith({finger(1, 60000, 60000, 3), finger(2, 90000, 60000, 3)}, 2, 1016));
    host.process(second);
    EXPECT_EQ(Host::identityOf(second, 1), 2);
    EXPECT_EQ(Host::identityOf(second, 2), 0) << "touch began while another path touched: not yet confirmed";
}

TEST(HostFrames, SummaryLineOnlyForStageThreeOrPalmChange) {
    Host host;
    StderrCapture log;
    uint8_t sequence = 1;
    const auto run = [&](std::vector<Contact> contacts) {
        log.clear();
        std::vector<uint8_t> b = encodeFrame(frameWith(std::move(contacts), sequence, 1000u + 16u * sequence));
        ++sequence;
        host.process(b);
        return log.count("number_of_contacts=");
    };
    EXPECT_EQ(run({finger(1, 60000, 60000, 3)}), 1u);
    EXPECT_TRUE(log.has("Default", "General", "number_of_contacts=1 number_of_fingers=1 number_of_palms=0")) << log.text();
    EXPECT_EQ(run({finger(1, 60000, 60000, 4)}), 0u);
    EXPECT_EQ(run({finger(1, 60000, 60000, 4)}), 0u);
    EXPECT_EQ(run({finger(1, 60000, 60000, 5)}), 0u);
}

TEST(HostFrames, PathIdsAboveNineteenAreLeftAloneAndNotCounted) {
    Host host;
    StderrCapture log;
    for (uint8_t s = 1; s <= 6; ++s) {
        log.clear();
        std::vector<uint8_t> b = encodeFrame(frameWith({finger(1, 60000, 60000, 3), finger(20, 120000, 60000, 3, 7), finger(255, 90000, 90000, 3, 9)}, s, 1000u + 16u * s));
        host.process(b);
        EXPECT_EQ(Host::identityOf(b, 20), 7);
        EXPECT_EQ(Host::identityOf(b, 255), 9);
        EXPECT_TRUE(log.has("Default", "General", "number_of_contacts=3 number_of_fingers=1 number_of_palms=0")) << log.text();
    }
}

// Host floats that are not numbers or far out of range must neither crash the
// filter nor poison later frames.
TEST(HostFrames, HostileFloatsSaturateAndLaterFramesClassify) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 1e-40f};
    for (float v : values) {
        SCOPED_TRACE(v);
        Host host;
        StderrCapture log;
        for (uint8_t s = 1; s <= 4; ++s) {
            Contact bad = finger(1, v, v, 3);
            bad.vx = bad.vy = bad.major = bad.minor = bad.orientation = bad.density = v;
            bad.strength = s % 2 ? v : 1.0f;
            std::vector<uint8_t> b = encodeFrame(frameWith({bad, finger(2, 60000, 60000, 3)}, s, 1000u + 16u * s));
            EXPECT_EQ(host.process(b), 1);
            EXPECT_LE(Host::identityOf(b, 1), 8);
        }
        std::map<int, int> ids;
        for (uint8_t s = 5; s <= 40; ++s) {
            std::vector<uint8_t> b = encodeFrame(frameWith({finger(3, 60000, 60000, s == 5 ? 3 : 4)}, s, 1000u + 16u * s));
            host.process(b);
            ids[3] = Host::identityOf(b, 3);
        }
        EXPECT_EQ(ids[3], 2);
    }
}

TEST(HostFrames, UnknownFamilyPassesFramesThroughUnclassified) {
    for (int32_t family : {0, 26, 40, -1}) {
        SCOPED_TRACE(family);
        Host host(family);
        StderrCapture log;
        const std::vector<FrameSpec> frames = *scenario("palm-and-finger", 20, 1);
        for (const FrameSpec& spec : frames) {
            std::vector<uint8_t> b = encodeFrame(spec);
            const std::vector<uint8_t> before = b;
            EXPECT_EQ(host.process(b), 1);
            EXPECT_EQ(b, before);
        }
    }
}

TEST(HostFrames, RepeatedAndBackwardTimeStampsDoNotDisturbClassification) {
    Host host;
    StderrCapture log;
    const uint32_t times[] = {1000, 1000, 990, 990, 2000, 10, 10, 4000000000u, 16, 32};
    int identity = -1;
    for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < std::size(times); ++i) {
            std::vector<uint8_t> b = encodeFrame(frameWith({finger(1, 60000, 60000, round == 0 && i == 0 ? 3 : 4)}, static_cast<uint8_t>(7 - i % 3), times[i]));
            EXPECT_EQ(host.process(b), 1);
            identity = Host::identityOf(b, 1);
        }
    EXPECT_EQ(identity, 2);
}

}  // namespace
}  // namespace kalmera::testing
