#include "CourierqTestSupport.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Log/Log.h"
#include "PVDiskCacheUtilities.h"
#include "PVDiskFreeSpaceMonitor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using courierq::testing::MailFixture;

namespace {

struct FreeSpaceMonitorTest : ::testing::Test {
    TestRunLoop loop;
    vorn::NotificationCenter center;
    std::mutex mutex;
    Expected<Dictionary> answer = Dictionary{};
    bool simulate = false;
    int changes = 0;

    std::shared_ptr<PVDiskFreeSpaceMonitor> make() {
        center.addObserver(PVDiskFreeSpaceMonitorDidChangeNotification, nullptr, [this](const vorn::Notification&) { ++changes; });
        auto monitor = PVDiskFreeSpaceMonitor::make({.systemSpace = [this] {
                                                         std::lock_guard lock(mutex);
                                                         return answer;
                                                     },
                                                     .simulateCritical = [this] { return simulate; },
                                                     .center = &center});
        monitor->statusQueue()->drain();
        return monitor;
    }
    void setFree(std::optional<std::uint64_t> bytes) {
        std::lock_guard lock(mutex);
        answer = bytes ? Dictionary{{"PVFileSystemTotalSize", 1ll << 40}, {"PVFileSystemFreeSize", *bytes}}
                       : Dictionary{{"PVFileSystemTotalSize", 1ll << 40}};
    }
};

void touch(const std::string& path, double ageSeconds, const std::string& content = "data") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << content;
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= time_t(ageSeconds);
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

TEST_F(FreeSpaceMonitorTest, ClassifiesFreeSpaceTable) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> free;  // nullopt: no free-size entry
        bool readable;
        bool simulate;
        std::uint64_t status;
    };
    const Case cases[] = {
        {"exactly 150 MiB", 157286400, true, false, 1},
        {"one byte less", 157286399, true, false, 2},
        {"no free entry", std::nullopt, true, false, 0},
        {"unreadable", 0, false, false, 0},
        {"unreadable but simulated", 0, false, true, 2},
        {"plenty but simulated", 1ull << 40, true, true, 2},
    };
    for (const auto& c : cases) {
        setFree(c.free);
        if (!c.readable) answer = makeUnexpected(posixError(EIO));
        simulate = c.simulate;
        auto monitor = make();
        EXPECT_EQ(monitor->freeSpaceStatus(), c.status) << c.name;
        EXPECT_EQ(monitor->hasAdequateFreeSpace(), c.status != 2) << c.name;
    }
}

TEST_F(FreeSpaceMonitorTest, RechecksEveryMinuteAndAnnouncesOnlyChanges) {
    setFree(1ull << 32);
    auto monitor = make();
    EXPECT_EQ(changes, 1);
    loop.advanceBy(60);
    monitor->statusQueue()->drain();
    EXPECT_EQ(changes, 1);  // same answer, no notification

    setFree(1);
    loop.advanceBy(59);
    monitor->statusQueue()->drain();
    EXPECT_EQ(monitor->freeSpaceStatus(), 1u);
    loop.advanceBy(1);
    monitor->statusQueue()->drain();
    EXPECT_EQ(monitor->freeSpaceStatus(), 2u);
    EXPECT_EQ(changes, 2);

    // A purge makes it look again at once.
    setFree(1ull << 32);
    center.post(PVMailPurgeableStorageDidPurgeSpace, nullptr, {});
    monitor->statusQueue()->drain();
    EXPECT_EQ(monitor->freeSpaceStatus(), 1u);
}

TEST_F(FreeSpaceMonitorTest, SimulateSwitchIsReadAtEveryRecomputation) {
    courierq::testing::TempFolder folder;
    auto mine = *UserDefaults::make("com.quorvin.mail", folder.path());
    auto writer = *UserDefaults::make("com.quorvin.mail", folder.path());  // as another process would
    setFree(1ull << 32);
    auto monitor = PVDiskFreeSpaceMonitor::make({.systemSpace = [this] {
                                                     std::lock_guard lock(mutex);
                                                     return answer;
                                                 },
                                                 .simulateCritical = PVDiskFreeSpaceMonitor::simulateCriticalSwitch(mine),
                                                 .center = &center});
    monitor->statusQueue()->drain();
    EXPECT_EQ(monitor->freeSpaceStatus(), 1u);

    ASSERT_TRUE(writer->setBool(true, "SimulateCriticalFreeSpaceStatus"));
    loop.advanceBy(60);
    monitor->statusQueue()->drain();
    EXPECT_EQ(monitor->freeSpaceStatus(), 2u);

    ASSERT_TRUE(writer->setBool(false, "SimulateCriticalFreeSpaceStatus"));
    center.post(PVMailPurgeableStorageDidPurgeSpace, nullptr, {});
    monitor->statusQueue()->drain();
    EXPECT_EQ(monitor->freeSpaceStatus(), 1u);
}

TEST_F(FreeSpaceMonitorTest, HandlersGetAnErrorOnlyForAnUnknownStatus) {
    LogCapture capture;
    setFree(1ull << 32);
    auto monitor = make();
    std::optional<std::optional<Error>> seen;
    monitor->getFreeSpaceStatusWithCompletionHandler([&](std::uint64_t, std::optional<Error> e) { seen = e; });
    monitor->statusQueue()->drain();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(*seen);

    answer = makeUnexpected(posixError(EIO));
    monitor->getFreeSpaceStatusWithCompletionHandler([&](std::uint64_t status, std::optional<Error> e) {
        EXPECT_EQ(status, 0u);
        seen = e;
    });
    monitor->statusQueue()->drain();
    ASSERT_TRUE(*seen);
    EXPECT_TRUE((*seen)->is(kPOSIXErrorDomain, EIO));
    EXPECT_TRUE(capture.containsSubstring("Unable to retrieve free space with error: "));
}

TEST(DiskCacheUtilities, SystemSpaceComesFromTheMailFileSystem) {
    MailFixture f;
    auto sizes = PVDiskCacheUtilities::systemSpaceWithError(*f.library);
    ASSERT_TRUE(sizes);
    EXPECT_GT(sizes->integer("PVFileSystemTotalSize"), 0);
    EXPECT_LE(sizes->integer("PVFileSystemFreeSize"), sizes->integer("PVFileSystemTotalSize"));
}

TEST(DiskCacheUtilities, TemporaryFilesArePurgeableAfterThirtyMinutesInTheLibrarysOwnFolder) {
    MailFixture f;
    const std::string tmp = f.library->temporaryDirectory();
    touch(tmp + "/fresh", 29 * 60, "12345");
    touch(tmp + "/old", 31 * 60, "1234567");
    touch(tmp + "/linked", 31 * 60, "123");
    ASSERT_EQ(::link((tmp + "/linked").c_str(), (f.folder.path() + "/other-link").c_str()), 0);
    struct stat st {};
    ::stat(tmp.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Date now = Date::now();
    EXPECT_EQ(PVDiskCacheUtilities::sizeForPurgeableTemporaryDirectoryContent(*f.library, now), 7);
    EXPECT_EQ(PVDiskCacheUtilities::deleteTemporaryDirectoryContent(*f.library, now), 7);
    EXPECT_TRUE(std::filesystem::exists(tmp + "/fresh"));
    EXPECT_FALSE(std::filesystem::exists(tmp + "/old"));
    EXPECT_FALSE(std::filesystem::exists(tmp + "/linked"));  // removed, but freed nothing
}

TEST(DiskCacheUtilities, ContentPathsAndWalkOrder) {
    EXPECT_EQ(PVDiskCacheUtilities::_pathsForContentWithType(3), (std::vector<std::string>{"/Attachments", "/Messages"}));
    EXPECT_TRUE(PVDiskCacheUtilities::_pathsForContentWithType(0).empty());

    MailFixture f;
    auto inbox = **f.library->mailboxOfType("ada", MailboxType::Inbox);
    touch(f.library->fullPath(inbox) + "/Attachments/1/a.pdf", 0);
    touch(f.library->fullPath(inbox) + "/Messages/1.emlx", 0);
    std::vector<std::string> seen;
    PVDiskCacheUtilities::_enumerateContentsForAccounts(*f.library, {f.account}, 3,
                                                        [&](const std::string& p, const std::optional<PVFileAttributes>&, bool&) { seen.push_back(p); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find("/Attachments/"), std::string::npos);
    EXPECT_NE(seen[2].find("/Messages/1.emlx"), std::string::npos);
}

TEST(DiskCacheUtilities, CacheSizesGoToOneBucketEach) {
    MailFixture f;
    const std::string root = f.library->mailDirectory();
    std::filesystem::create_directories(root + "/x/Attachments/Messages");
    std::filesystem::create_directories(root + "/x/Messages");
    auto before = PVDiskCacheUtilities::mailSpaceWithError(*f.library);
    touch(root + "/x/Attachments/Messages/both", 0, std::string(100, 'a'));
    touch(root + "/x/Messages/m", 0, std::string(10, 'm'));
    auto after = PVDiskCacheUtilities::mailSpaceWithError(*f.library);
    EXPECT_EQ(after.integer("PVMailAttachmentCacheSize") - before.integer("PVMailAttachmentCacheSize"), 100);
    EXPECT_EQ(after.integer("PVMailMessageCacheSize") - before.integer("PVMailMessageCacheSize"), 10);
    EXPECT_EQ(after.integer("PVMailTotalCacheSize"),
              after.integer("PVMailAttachmentCacheSize") + after.integer("PVMailMessageCacheSize") + after.integer("PVMailHeaderCacheSize"));
}

TEST(DiskCacheUtilities, PlaceholdersOlderThanThirtyDaysGo) {
    MailFixture f;
    touch(f.library->placeholderDirectory() + "/p1", 0, "12");
    Date now = Date::now();
    EXPECT_EQ(PVDiskCacheUtilities::deletePlaceholderAttachments(*f.library, now), 0);
    EXPECT_TRUE(std::filesystem::exists(f.library->placeholderDirectory() + "/p1"));
    EXPECT_EQ(PVDiskCacheUtilities::deletePlaceholderAttachments(*f.library, now.addingTimeInterval(31 * 86400.0)), 2);
    EXPECT_FALSE(std::filesystem::exists(f.library->placeholderDirectory() + "/p1"));
}

TEST(DiskCacheUtilities, LocalMessageDeletionNeverTouchesTheOutbox) {
    MailFixture f;
    auto outbox = *f.library->addMessage(f.library->outboxMailbox()->rowID, courierq::testing::draft("ada"), {'x'});
    auto inbox = **f.library->mailboxOfType("ada", MailboxType::Inbox);
    auto cached = *f.library->addMessage(inbox.rowID, courierq::testing::draft("ada"), {'y'});
    PVDiskCacheUtilities::deleteLocalMessages(*f.library);
    EXPECT_TRUE(std::filesystem::exists(f.library->bodyPath(outbox)));
    EXPECT_FALSE(std::filesystem::exists(f.library->bodyPath(cached)));
}

TEST(DiskCacheUtilities, LocalAttachmentsOfPurgeableAccountsOnly) {
    MailFixture f;
    MailAccount keep;
    keep.identifier = "keep";
    keep.supportsPurging = false;
    f.library->addAccount(keep);
    auto adaBox = **f.library->mailboxOfType("ada", MailboxType::Inbox);
    auto keepBox = **f.library->mailboxOfType("keep", MailboxType::Inbox);
    touch(f.library->fullPath(adaBox) + "/Attachments/1/a", 0);
    touch(f.library->fullPath(keepBox) + "/Attachments/1/a", 0);
    PVDiskCacheUtilities::deleteLocalAttachments(*f.library);
    EXPECT_FALSE(std::filesystem::exists(f.library->fullPath(adaBox) + "/Attachments/1/a"));
    EXPECT_TRUE(std::filesystem::exists(f.library->fullPath(keepBox) + "/Attachments/1/a"));
}
