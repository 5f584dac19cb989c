// Screen observation: the permission's table, the status-bar indicator's
// balanced calls, the screenshot request's checks, and a screenshot taken
// through a running screenshot service.
#include "OperationTestSupport.h"

#include "PUPActivityUI.h"
#include "PUPFetchScreenObserversOperation.h"
#include "PUPFetchScreenshotOperation.h"
#include "PUPScreenObserveFeature.h"

#include "DeviceServices/DSStatusBarServer.h"
#include "Foundation/PropertyList.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/testing/ChildProcess.h"
#include "Foundation/testing/UnixSocketState.h"
#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/OVKScreenshotRequests.h"
#include "OrvelleKit/OVKScreenshotService.h"
#include "Quendle/QNDError.h"

#include <climits>
#include <cstring>

namespace {

using Type = PUPControlGroupEnrollmentRecord::Type;
using vorn::Dictionary;
using vorn::Value;

class ScreenObserveFeatureTest : public puptest::ConfigurationFixture {};

TEST_F(ScreenObserveFeatureTest, PermissionFollowsRestrictionForceRosterAndProfile) {
    struct Row {
        const char* name;
        Type type;
        bool restricted, forcedSetting, supervised, modificationKey;
        std::uint64_t permission;
        std::optional<std::int64_t> error;
        bool modifiable;
    } rows[] = {
        {"restricted", Type::AdHoc, true, false, false, false, 0, OVKErrorCodeFeatureRestricted, false},
        {"forced by the setting", Type::AdHoc, false, true, false, false, 1, std::nullopt, false},
        {"roster course, supervised", Type::SchoolRoster, false, false, true, false, 1, std::nullopt, false},
        {"roster course, unsupervised: asks (nothing stored)", Type::SchoolRoster, false, false, false, false, 1, std::nullopt, true},
        {"managed without the modification key", Type::Managed, false, false, false, false, 1, std::nullopt, false},
        {"managed with the modification key", Type::Managed, false, false, false, true, 1, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cloud->setSupervised(row.supervised);
        Dictionary restrictions;
        if (row.restricted) restrictions.set(KWFeatureOrvelleScreenObservationAllowed, OVKFeatureBoolTypeNo);
        if (row.forcedSetting) restrictions.set(KWFeatureUnpromptedRemoteScreenObservationForced, OVKFeatureBoolTypeYes);
        ASSERT_TRUE(features->setRestrictions({{"Features", Value(restrictions)}}));
        auto record = setRegime({row.type}).at(0);
        if (row.modificationKey) {
            auto profile = manager->effectiveManagedConfiguration().value_or(Dictionary{});
            profile.set(kOVKEDUScreenObservationPermissionModificationAllowedKey, true);
            ASSERT_TRUE(manager->setProfileConfiguration(profile));
        }
        loop.runUntilIdle();
        PUPScreenObserveFeature feature(record, manager);
        std::optional<vorn::Error> error;
        EXPECT_EQ(feature.permissionWithError(error) & 1, row.permission);
        EXPECT_EQ(error ? std::optional(error->code) : std::nullopt, row.error);
        EXPECT_EQ(feature.isModifiable(), row.modifiable);
    }
}

TEST(ActivityUI, TwoShowsAndOneHideAreOneAddAndOneRemove) {
    char pattern[] = "/tmp/activity-ui-XXXXXX";
    std::string root = ::mkdtemp(pattern);
    vorn::VornRoot::setPath(root);
    PUPActivityUI::showScreenObserveIndicator();
    PUPActivityUI::showScreenObserveIndicator();
    EXPECT_EQ(vorn::DSStatusBarServer::statusBarItems(), std::vector<std::int64_t>{24});
    EXPECT_EQ(vorn::DSStatusBarServer::styleOverrides(), std::vector<std::int64_t>{32});
    PUPActivityUI::hideScreenObserveIndicator();
    PUPActivityUI::hideScreenObserveIndicator();
    EXPECT_TRUE(vorn::DSStatusBarServer::statusBarItems().empty());
    EXPECT_TRUE(vorn::DSStatusBarServer::styleOverrides().empty());
    EXPECT_FALSE(PUPActivityUI::isScreenObserveIndicatorVisible());
    vorn::VornRoot::setPath("");
    std::filesystem::remove_all(root);
}

std::shared_ptr<RKMFetchScreenshotRequest> screenshotRequest(std::int64_t w, std::int64_t h, bool pixels = true) {
    auto r = std::make_shared<RKMFetchScreenshotRequest>();
    r->setMaxWidth(w);
    r->setMaxHeight(h);
    r->setUsesPixels(pixels);
    return r;
}

TEST(ScreenshotRequest, SidesMustBeOneTo8192) {
    struct Row { std::int64_t w, h; const char* key; } rows[] = {
        {0, 300, "request.maxWidth"}, {8193, 300, "request.maxWidth"}, {-4, 300, "request.maxWidth"},
        {400, 0, "request.maxHeight"}, {400, 9000, "request.maxHeight"}, {8192, 8192, nullptr}, {1, 1, nullptr}};
    for (const auto& row : rows) {
        std::optional<vorn::Error> error;
        bool valid = PUPFetchScreenshotOperation::validateRequest(screenshotRequest(row.w, row.h), error);
        EXPECT_EQ(valid, row.key == nullptr) << row.w << "x" << row.h;
        if (row.key) {
            EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), row.key);
        }
    }
    std::optional<vorn::Error> error;
    EXPECT_FALSE(PUPFetchScreenObserversOperation::validateRequest(screenshotRequest(1, 1), error));
    EXPECT_TRUE(error->is(OVKErrorDomain, OVKErrorCodeInvalidParameter));
}

class ScreenshotThroughTheService : public puptest::OperationFixture {
protected:
    pid_t host = -1;
    std::string hostPath = std::string(std::getenv("VORN_TEST_BINARY_DIR") ? std::getenv("VORN_TEST_BINARY_DIR") : ".") +
                           "/platform/hosts/screenshothost/screenshothost";
    void SetUp() override {
        OperationFixture::SetUp();
        char self[PATH_MAX], service[PATH_MAX];
        ASSERT_TRUE(::realpath("/proc/self/exe", self));
        ASSERT_TRUE(::realpath(hostPath.c_str(), service)) << hostPath;
        Dictionary registry{{self, Dictionary{{kOVKScreenshotServiceAccessEntitlement, true}}},
                            {service, Dictionary{{kOVKScreenshotServiceEntitlement, true}}}};
        std::filesystem::create_directories(root + "/system/entitlements");
        ASSERT_TRUE(vorn::writeFileAtomically(root + "/system/entitlements/tests.plist",
                                              *vorn::PropertyList::encode(registry, vorn::PropertyListFormat::XML)));
        host = vorn::testing::spawnChild({hostPath, "--root", root}, {.in = {}, .out = root + "/host.out", .err = root + "/host.err"});
        ASSERT_GT(host, 0);
        ASSERT_TRUE(loop.runUntil([&] { return vorn::testing::isUnixSocketListening(root + "/run/" + OVKScreenshotServiceBundleIdentifier); },
                                  10.0));
    }
    void TearDown() override {
        if (host > 0) ::kill(host, SIGTERM);
        (void)vorn::testing::waitForChildExit(loop, host, 10.0);
        OperationFixture::TearDown();
    }
};

TEST_F(ScreenshotThroughTheService, APNGNoLargerThanAskedEvenWithoutPixels) {
    auto op = start<PUPFetchScreenshotOperation>(screenshotRequest(400, 300, false));
    ASSERT_TRUE(loop.runUntil([&] { return op->isEnded(); }, 20.0));
    ASSERT_FALSE(op->error()) << op->error()->description();
    auto result = std::dynamic_pointer_cast<RKMFetchScreenshotResultObject>(op->resultObject());
    ASSERT_TRUE(result);
    const auto& png = result->imageData();
    ASSERT_GT(png.size(), 24u);
    ASSERT_EQ(std::memcmp(png.data() + 1, "PNG", 3), 0);
    auto be32 = [&](std::size_t at) { return std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_LE(be32(16), 400u);  // IHDR width, height
    EXPECT_LE(be32(20), 300u);

    auto noCourse = start<PUPFetchScreenshotOperation>(screenshotRequest(400, 300), false);
    ASSERT_TRUE(finish(noCourse));
    EXPECT_TRUE(noCourse->error()->is(OVKErrorDomain, OVKErrorCodeNoEnrollmentRecord));
}

TEST_F(ScreenshotThroughTheService, RestrictedObservationAsksNobody) {
    ASSERT_TRUE(features->setRestrictions({{"Features", Value(Dictionary{{KWFeatureOrvelleScreenObservationAllowed, OVKFeatureBoolTypeNo}})}}));
    auto op = start<PUPFetchScreenshotOperation>(screenshotRequest(400, 300));
    ASSERT_TRUE(finish(op));
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(OVKErrorDomain, OVKErrorCodeFeatureRestricted));
    EXPECT_TRUE(alerts.service->alerts().empty());
}

}  // namespace
