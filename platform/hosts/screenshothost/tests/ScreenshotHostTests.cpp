// The screenshot service: fitting and scaling, PNG coding, and the service as
// a process: the size it answers, who it serves and who trusts it, a PNG
// too large for a reply, and frames from an X screen (Xvfb).
#include "ScreenCapture.h"
#include "ScreenshotImage.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Foundation/testing/ChildProcess.h"
#include "Foundation/testing/UnixSocketState.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "OrvelleKit/OVKScreenshotService.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace vorn::screenshot;

TEST(ScreenshotScaling, FitsInsideKeepingTheAspect) {
    struct Row { std::uint32_t w, h, maxW, maxH, outW, outH; } rows[] = {
        {2048, 1536, 400, 300, 400, 300}, {1920, 1080, 400, 300, 400, 225}, {1080, 1920, 400, 300, 168, 300},
        {300, 200, 400, 300, 300, 200},   {5000, 10, 100, 100, 100, 1},     {10, 5000, 1, 1, 1, 1}};
    for (const auto& r : rows) {
        auto [w, h] = fittedSize(r.w, r.h, r.maxW, r.maxH);
        EXPECT_EQ(w, r.outW) << r.w << "x" << r.h;
        EXPECT_EQ(h, r.outH) << r.w << "x" << r.h;
    }
}

TEST(ScreenshotScaling, AveragesAndRoundTripsThroughPNG) {
    auto pattern = ScreenCapture::testPattern(640, 480, 7);
    auto scaled = scaledToFit(pattern, 320, 320);
    ASSERT_EQ(scaled.width, 320u);
    ASSERT_EQ(scaled.height, 240u);
    // A 2x2 box of the gradient averages to its middle.
    EXPECT_NEAR(scaled.rgb[(100 * 320 + 200) * 3], (pattern.rgb[(200 * 640 + 400) * 3] + pattern.rgb[(200 * 640 + 401) * 3]) / 2.0, 1.0);
    auto png = encodePNG(scaled);
    ASSERT_TRUE(png);
    auto back = decodePNG(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgb, scaled.rgb);
    EXPECT_NE(ScreenCapture::testPattern(64, 48, 1).rgb, ScreenCapture::testPattern(64, 48, 2).rgb);
    EXPECT_FALSE(decodePNG(vorn::Data{0x89, 'P', 'N', 'G', 1, 2, 3}));
}

class ScreenshotHostProcess : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root;
    std::string host = std::string(std::getenv("VORN_TEST_BINARY_DIR") ? std::getenv("VORN_TEST_BINARY_DIR") : ".") +
                       "/platform/hosts/screenshothost/screenshothost";
    pid_t hostPid = -1;
    pid_t xvfbPid = -1;

    void SetUp() override {
        char pattern[] = "/tmp/screenshothost-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        grant(true, true);
    }
    void TearDown() override {
        stop(hostPid);
        stop(xvfbPid);
        ::unsetenv("DISPLAY");
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    void stop(pid_t& pid) {
        if (pid > 0) ::kill(pid, SIGTERM);
        (void)vorn::testing::waitForChildExit(loop, pid, 10.0);
    }
    // This test program may ask; the host may (or may not) prove it is the service.
    void grant(bool client, bool service) {
        char self[PATH_MAX];
        ASSERT_TRUE(::realpath("/proc/self/exe", self));
        char hostPath[PATH_MAX];
        ASSERT_TRUE(::realpath(host.c_str(), hostPath)) << host;
        vorn::Dictionary registry{{self, vorn::Dictionary{{kOVKScreenshotServiceAccessEntitlement, client}}},
                                  {hostPath, vorn::Dictionary{{kOVKScreenshotServiceEntitlement, service}}}};
        std::filesystem::create_directories(root + "/system/entitlements");
        auto bytes = vorn::PropertyList::encode(registry, vorn::PropertyListFormat::XML);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(vorn::writeFileAtomically(root + "/system/entitlements/tests.plist", *bytes));
    }
    void startHost() {
        hostPid = vorn::testing::spawnChild({host, "--root", root}, {.in = {}, .out = root + "/host.out", .err = root + "/host.err"});
        ASSERT_GT(hostPid, 0);
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(root + "/run/" + OVKScreenshotServiceBundleIdentifier); }, 10.0));
    }
    struct Answer {
        std::optional<vorn::Data> png;
        std::optional<vorn::Error> error;
    };
    Answer screenshot(double w, double h) {
        auto service = OVKScreenshotServiceConnection::make();
        Answer answer;
        bool done = false;
        service->fetchScreenshotDataWithMaximumSizeInPixels(w, h, [&](auto png, auto error) {
            answer = {std::move(png), std::move(error)};
            done = true;
        });
        EXPECT_TRUE(loop.runUntil([&] { return done; }, 20.0));
        service->invalidate();
        return answer;
    }
    static std::pair<std::uint32_t, std::uint32_t> size(const vorn::Data& png) {
        auto image = decodePNG(png);
        return image ? std::pair{image->width, image->height} : std::pair<std::uint32_t, std::uint32_t>{0, 0};
    }
};

TEST_F(ScreenshotHostProcess, AnswersAPNGNoLargerThanAsked) {
    startHost();
    auto answer = screenshot(400, 300);
    ASSERT_TRUE(answer.png) << answer.error->description();
    EXPECT_EQ(size(*answer.png), (std::pair<std::uint32_t, std::uint32_t>{400, 300}));  // the 2048 x 1536 simulated screen

    for (auto bad : {std::pair{0.0, 300.0}, {400.0, 8193.0}, {NAN, 10.0}}) {
        auto refused = screenshot(bad.first, bad.second);
        ASSERT_TRUE(refused.error);
        EXPECT_TRUE(refused.error->is(OVKScreenshotServiceErrorDomain, OVKScreenshotServiceErrorInvalidSize)) << refused.error->description();
    }
}

TEST_F(ScreenshotHostProcess, AnImageTooLargeForAReplyIsAnError) {
    // Noise does not compress: 1400 x 1400 pixels are about 5.9 MB of PNG.
    ScreenshotImage noise{1400, 1400, std::vector<std::uint8_t>(1400 * 1400 * 3)};
    std::mt19937 random(7);
    for (auto& byte : noise.rgb) byte = std::uint8_t(random());
    auto png = encodePNG(noise);
    ASSERT_TRUE(png);
    ASSERT_TRUE(vorn::writeFileAtomically(root + "/noise.png", *png));
    ASSERT_TRUE(vorn::DSDeviceState::update({{"DisplayImage", "noise.png"}}, false));
    startHost();
    auto answer = screenshot(8192, 8192);
    ASSERT_TRUE(answer.error);
    EXPECT_TRUE(answer.error->is(OVKScreenshotServiceErrorDomain, OVKScreenshotServiceErrorImageTooLarge)) << answer.error->description();
    auto small = screenshot(100, 100);
    ASSERT_TRUE(small.png);
    EXPECT_EQ(size(*small.png), (std::pair<std::uint32_t, std::uint32_t>{100, 100}));
}

TEST_F(ScreenshotHostProcess, ServesOnlyEntitledPeersAndIsTrustedOnlyWithItsOwn) {
    grant(false, true);
    startHost();
    EXPECT_TRUE(screenshot(400, 300).error);
    stop(hostPid);
    grant(true, false);
    startHost();
    auto untrusted = screenshot(400, 300);
    EXPECT_TRUE(untrusted.error);
    EXPECT_FALSE(untrusted.png);
}

TEST_F(ScreenshotHostProcess, ApplicationsComeFromTheDeviceWithIcons) {
    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSInstalledApplicationsKey,
          vorn::Array{vorn::Value(vorn::Dictionary{{vorn::kDSApplicationIdentifierKey, "com.quorvin.notes"},
                                                   {vorn::kDSApplicationShortVersionKey, "2.1"}, {"LocalizedName", "Notes"}})}}},
        false));
    startHost();
    auto service = OVKScreenshotServiceConnection::make();
    std::optional<OVKApplication> notes;
    std::optional<vorn::Error> missing;
    int answers = 0;
    service->fetchApplicationWithDescriptor({"com.quorvin.notes", true, false}, [&](auto app, auto) { notes = app, ++answers; });
    service->fetchApplicationWithDescriptor({"com.quorvin.absent", true, true}, [&](auto, auto error) { missing = error, ++answers; });
    ASSERT_TRUE(loop.runUntil([&] { return answers == 2; }, 20.0));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->name, "Notes");
    EXPECT_EQ(notes->shortVersionString, "2.1");
    ASSERT_TRUE(notes->iconData);
    EXPECT_EQ(size(*notes->iconData), (std::pair<std::uint32_t, std::uint32_t>{60, 60}));
    EXPECT_FALSE(notes->badgeIconData);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->is(OVKScreenshotServiceErrorDomain, OVKScreenshotServiceErrorNoSuchApplication));
}

TEST_F(ScreenshotHostProcess, UnderXvfbTheXScreenIsCaptured) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    // Xvfb picks a free display and writes its number once it is ready.
    xvfbPid = vorn::testing::spawnChild({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x400x24"},
                                        {.in = {}, .out = root + "/xvfb.out", .err = root + "/xvfb.err"});
    ASSERT_GT(xvfbPid, 0);
    std::string display;
    ASSERT_TRUE(loop.runUntil([&] {
        std::ifstream in(root + "/xvfb.out");
        std::getline(in, display);
        return !display.empty() && in.good();
    }, 20.0));
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    startHost();
    ::unsetenv("DISPLAY");
    auto answer = screenshot(400, 300);
    ASSERT_TRUE(answer.png) << answer.error->description();
    EXPECT_EQ(size(*answer.png), (std::pair<std::uint32_t, std::uint32_t>{400, 200}));
    std::ifstream out(root + "/host.out");
    std::string line;
    std::getline(out, line);
    EXPECT_NE(line.find("from x11 :" + display), std::string::npos) << line;
}

}  // namespace
