#include "ManagedConfiguration/MCProfileConnection.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class MCProfileConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mcstate-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        file_ = root_ + "/Library/ManagedConfiguration/DeviceState.plist";
        token_ = vorn::NotificationCenter::defaultCenter().addObserver(
            MCCloudConfigurationDidChangeNotification, nullptr, [this](const vorn::Notification&) { ++posts_; });
    }
    void TearDown() override {
        vorn::NotificationCenter::defaultCenter().removeObserver(token_);
        std::filesystem::remove_all(root_);
    }
    std::string root_, file_;
    int posts_ = 0;
    vorn::NotificationCenter::ObserverToken token_{};
};

TEST_F(MCProfileConnectionTest, StateIsWrittenReadBackAndAnnouncedOnlyWhenItChanges) {
    vorn::MCProfileConnection connection(file_);
    EXPECT_FALSE(connection.isSupervised());
    EXPECT_FALSE(connection.isSharedDevice());
    ASSERT_TRUE(connection.setSupervised(true));
    ASSERT_TRUE(connection.setSupervised(true));
    ASSERT_TRUE(connection.setSharedDevice(true));
    EXPECT_EQ(posts_, 2);

    vorn::MCProfileConnection later(file_);
    EXPECT_TRUE(later.isSupervised());
    EXPECT_TRUE(later.isSharedDevice());
}

TEST_F(MCProfileConnectionTest, TheDeviceManagementIdentitySurvivesTheOtherSettings) {
    vorn::MCProfileConnection connection(file_);
    EXPECT_FALSE(connection.mdmIdentityPersistentID());
    const vorn::Data reference{1, 2, 3, 4};
    ASSERT_TRUE(connection.setMDMIdentityPersistentID(reference));
    ASSERT_TRUE(connection.setSupervised(true));
    vorn::MCProfileConnection later(file_);
    EXPECT_EQ(later.mdmIdentityPersistentID(), reference);
    EXPECT_TRUE(later.isSupervised());
    ASSERT_TRUE(later.setMDMIdentityPersistentID(std::nullopt));
    EXPECT_FALSE(vorn::MCProfileConnection(file_).mdmIdentityPersistentID());
}

TEST_F(MCProfileConnectionTest, TheGracePeriodIsReadFromTheFileAtEveryCall) {
    vorn::MCProfileConnection reader(file_), writer(file_);
    EXPECT_EQ(reader.passcodeLockGracePeriod(), 0u);
    ASSERT_TRUE(writer.setSupervised(true));
    ASSERT_TRUE(writer.setPasscodeLockGracePeriod(300));
    EXPECT_EQ(reader.passcodeLockGracePeriod(), 300u);
    EXPECT_TRUE(vorn::MCProfileConnection(file_).isSupervised());
    struct Row {
        vorn::Value stored;
        std::uint64_t expected;
    };
    for (const Row& row : {Row{vorn::Value(std::int64_t(60)), 60}, Row{vorn::Value(std::int64_t(-5)), 0},
                           Row{vorn::Value(std::string("300")), 0}, Row{vorn::Value(true), 0}}) {
        vorn::Dictionary state{{"PasscodeLockGracePeriod", row.stored}};
        ASSERT_TRUE(vorn::writePropertyListFile(file_, vorn::Value(state)));
        EXPECT_EQ(reader.passcodeLockGracePeriod(), row.expected);
    }
}

TEST_F(MCProfileConnectionTest, ReloadPicksUpAnotherWritersChange) {
    vorn::MCProfileConnection reader(file_), writer(file_);
    ASSERT_TRUE(writer.setSupervised(true));
    posts_ = 0;
    reader.reload();
    EXPECT_TRUE(reader.isSupervised());
    EXPECT_EQ(posts_, 1);
    reader.reload();
    EXPECT_EQ(posts_, 1);
}

TEST_F(MCProfileConnectionTest, AnUnreadableStateFileMeansNeither) {
    std::filesystem::create_directories(root_ + "/Library/ManagedConfiguration");
    ASSERT_TRUE(vorn::writeFileAtomically(file_, vorn::Data{'b', 'a', 'd'}));
    vorn::MCProfileConnection connection(file_);
    EXPECT_FALSE(connection.isSupervised());
    ASSERT_TRUE(connection.setSharedDevice(true));  // replaces the bad file
    EXPECT_TRUE(vorn::MCProfileConnection(file_).isSharedDevice());
}

}  // namespace

namespace {

TEST_F(MCProfileConnectionTest, OwnerTextsAreReadAtEveryCallAndTheirChangesPostTheProfileListNotice) {
    int changes = 0;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(MCProfileListChangedNotification, nullptr,
                                                                       [&changes](const vorn::Notification&) { ++changes; });
    vorn::MCProfileConnection connection(file_);
    EXPECT_EQ(connection.organizationName(), std::nullopt);
    ASSERT_TRUE(connection.setSupervised(true));
    ASSERT_TRUE(connection.setOrganizationName("Vessa County Schools"));
    ASSERT_TRUE(connection.setAssetTag("HS-0042"));
    ASSERT_TRUE(connection.setAssetTag("HS-0042"));  // unchanged: no notice
    ASSERT_TRUE(connection.setLockScreenFootnote(""));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(vorn::MCProfileConnection(file_).organizationName(), "Vessa County Schools") << "stored in the file";
    EXPECT_EQ(connection.assetTag(), "HS-0042");
    EXPECT_EQ(connection.lockScreenFootnote(), std::nullopt) << "empty is none";
    EXPECT_TRUE(connection.isSupervised()) << "the other keys are kept";
    ASSERT_TRUE(connection.setAssetTag(std::nullopt));
    EXPECT_EQ(connection.assetTag(), std::nullopt);
    EXPECT_EQ(changes, 4);
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
