// Files a teacher sends, hiding apps and the Orvelle badge on the simulated
// device: names that try to leave their folder, the limits of a request, the
// student's answer (declined: nothing kept; accepted: in Downloads), hiding
// apps stopping at a failing step, and a badge of 0.
#include "DeviceLockTestSupport.h"

#include "PUPCreateTemporaryFileOperation.h"
#include "PUPHideAppsOperation.h"
#include "PUPOpenFilesOperation.h"
#include "PUPSetOrvelleBadgeCountOperation.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSHomeScreenServices.h"
#include "Foundation/FileUtilities.h"
#include "OrvelleKit/OVKOpenFilesRequest.h"
#include "OrvelleKit/OVKShowOpenDialogOperation.h"
#include "Quendle/QNDError.h"

#include <filesystem>

namespace {

using vorn::Array;
using vorn::Dictionary;
using vorn::Value;

class FilesAndHidingTest : public puptest::DeviceLockFixture {
protected:
    void SetUp() override {
        DeviceLockFixture::SetUp();
        OVKShowOpenDialogOperation::setSystemAlertService(alerts.service);
    }
    void TearDown() override {
        OVKShowOpenDialogOperation::setSystemAlertService(nullptr);
        DeviceLockFixture::TearDown();
    }
    static std::shared_ptr<OVKOpenFilesRequest> files(std::vector<std::pair<std::optional<std::string>, std::size_t>> items) {
        auto r = std::make_shared<OVKOpenFilesRequest>();
        std::vector<std::shared_ptr<OVKFileItem>> list;
        for (auto& [name, size] : items) {
            auto item = std::make_shared<OVKFileItem>();
            item->setFileData(vorn::Data(size, 'x'));
            if (name) item->setFileName(*name);
            list.push_back(item);
        }
        r->setFileItems(std::move(list));
        r->setSenderName("Ms Smith");
        r->setAutoAccept(true);  // not followed: the student is always asked
        return r;
    }
    std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string temporaryFolder() const { return root + "/tmp"; }
};

TEST_F(FilesAndHidingTest, Names_CutToTheirLastComponentOrAUUID) {
    EXPECT_EQ(PUPCreateTemporaryFileOperation::safeFileName("../../etc/x.txt"), "x.txt");
    EXPECT_EQ(PUPCreateTemporaryFileOperation::safeFileName("notes.pdf"), "notes.pdf");
    for (std::optional<std::string> name : {std::optional<std::string>(".."), std::optional<std::string>("."),
                                            std::optional<std::string>(""), std::optional<std::string>("dir/"),
                                            std::optional<std::string>()}) {
        auto safe = PUPCreateTemporaryFileOperation::safeFileName(name);
        EXPECT_TRUE(vorn::UUID::fromString(safe)) << safe;
    }
}

TEST_F(FilesAndHidingTest, Limits_SeventeenItemsOrFiveMiBAreRefused) {
    std::vector<std::pair<std::optional<std::string>, std::size_t>> seventeen(17, {std::string("a.txt"), 1});
    std::vector<std::pair<std::optional<std::string>, std::size_t>> big = {{std::string("a.bin"), 3u << 20}, {std::string("b.bin"), 2u << 20}};
    auto noData = files({{std::string("a.txt"), 1}});
    noData->fileItems()[0]->setFileData(std::nullopt);
    auto noSender = files({{std::string("a.txt"), 1}});
    noSender->setSenderName(std::nullopt);
    struct Row {
        const char* name;
        std::shared_ptr<OVKOpenFilesRequest> request;
        const char* key;
    } rows[] = {{"17 items", files(seventeen), "request.fileItems"},
                {"5 MiB", files(big), "request.fileItems"},
                {"no items", files({}), "request.fileItems"},
                {"an item without data", noData, "request.fileItems"},
                {"no sender", noSender, "request.senderName"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<vorn::Error> error;
        EXPECT_FALSE(PUPOpenFilesOperation::validateRequest(row.request, error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->userInfo.string(kQNDInvalidParameterErrorKey), row.key);
    }
}

TEST_F(FilesAndHidingTest, DeclineKeepsNoFile_AcceptLandsInDownloads) {
    const std::string downloads = root + "/users/student/Downloads";
    auto declined = start<PUPOpenFilesOperation>(files({{std::string("../../etc/x.txt"), 10}, {std::nullopt, 5}}), sessionA);
    ASSERT_TRUE(waitFor([&] { return !alerts.service->liveAlerts().empty(); }));
    EXPECT_EQ(entries(temporaryFolder()).size(), 2u);  // waiting in their private folders
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertAlternateResponse));  // Decline
    ASSERT_TRUE(finish(declined));
    ASSERT_TRUE(declined->error());
    EXPECT_EQ(declined->error()->domain, OVKErrorDomain);
    EXPECT_EQ(declined->error()->code, 110);
    loop.runUntilIdle();
    EXPECT_TRUE(entries(temporaryFolder()).empty());
    EXPECT_TRUE(entries(downloads).empty());
    EXPECT_EQ(PUPOpenFilesOperation::pendingBytes(), 0u);

    auto accepted = start<PUPOpenFilesOperation>(files({{std::string("../../etc/x.txt"), 10}}), sessionA);
    ASSERT_TRUE(waitFor([&] { return !alerts.service->liveAlerts().empty(); }));
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertDefaultResponse));  // Accept
    ASSERT_TRUE(finish(accepted));
    EXPECT_EQ(accepted->error(), std::nullopt);
    loop.runUntilIdle();
    EXPECT_EQ(entries(downloads), std::vector<std::string>{"x.txt"});
    EXPECT_TRUE(entries(temporaryFolder()).empty());
    EXPECT_FALSE(vorn::fileExists(root + "/etc/x.txt"));
}

TEST_F(FilesAndHidingTest, HideApps_PausesMutesAndGoesHome_StopsAtTheFirstFailingStep) {
    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSNowPlayingKey, Dictionary{{vorn::kDSNowPlayingBundleIdentifierKey, "com.quorvin.music"},
                                             {vorn::kDSNowPlayingPlaybackStateKey, "playing"}}},
         {vorn::kDSVolumeKey, 0.6},
         {vorn::kDSSceneLayoutKey, Array{Value(Dictionary{{vorn::kDSLayoutElementBundleIdentifierKey, "com.quorvin.notes"},
                                                          {vorn::kDSLayoutElementRoleKey, 1}})}}}));
    auto hide = start<PUPHideAppsOperation>(std::make_shared<OVKHideAppsRequest>(), sessionA);
    ASSERT_TRUE(finish(hide));
    EXPECT_EQ(hide->error(), std::nullopt);
    auto state = vorn::DSDeviceState::read();
    EXPECT_EQ(state.dictionary(vorn::kDSNowPlayingKey)->string(vorn::kDSNowPlayingPlaybackStateKey), "paused");
    EXPECT_EQ(state.real(vorn::kDSVolumeKey), 0.0);
    EXPECT_EQ(state.array(vorn::kDSSceneLayoutKey)->front().asDictionary()->string(vorn::kDSLayoutElementBundleIdentifierKey),
              "com.quorvin.deckhall");

    // The screen reader on: the mute step fails, the home screen is not opened.
    ASSERT_TRUE(vorn::DSDeviceState::update(
        {{vorn::kDSNarrixRunningKey, true},
         {vorn::kDSNowPlayingKey, Dictionary{{vorn::kDSNowPlayingBundleIdentifierKey, "com.quorvin.music"},
                                             {vorn::kDSNowPlayingPlaybackStateKey, "playing"}}},
         {vorn::kDSSceneLayoutKey, Array{Value(Dictionary{{vorn::kDSLayoutElementBundleIdentifierKey, "com.quorvin.notes"},
                                                          {vorn::kDSLayoutElementRoleKey, 1}})}}}));
    auto failing = start<PUPHideAppsOperation>(std::make_shared<OVKHideAppsRequest>(), sessionA);
    ASSERT_TRUE(finish(failing));
    ASSERT_TRUE(failing->error());
    EXPECT_EQ(failing->error()->code, 21);
    state = vorn::DSDeviceState::read();
    EXPECT_EQ(state.array(vorn::kDSSceneLayoutKey)->front().asDictionary()->string(vorn::kDSLayoutElementBundleIdentifierKey),
              "com.quorvin.notes");
}

TEST_F(FilesAndHidingTest, BadgeZeroSetsZero) {
    auto request = std::make_shared<OVKSetOrvelleBadgeCountRequest>();
    request->setBadgeCount(0);
    auto badge = start<PUPSetOrvelleBadgeCountOperation>(request, sessionA);
    ASSERT_TRUE(finish(badge));
    EXPECT_EQ(badge->error(), std::nullopt);
    EXPECT_EQ(vorn::DSHomeScreenServices::badgeValue(OVKOrvelleBundleIdentifier), 0);
}

}  // namespace
