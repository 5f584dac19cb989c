#include "Cache/FileCache.h"

#include "Foundation/FileUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

using vorn::Data;
using vorn::FileCache;
using vorn::FileCacheFileStore;

class FileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/filecache-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ + "/Library/Caches/Resources";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::unique_ptr<FileCache> makeCache(std::uint64_t size, std::uint64_t count) {
        auto cache = std::make_unique<FileCache>(std::make_shared<FileCacheFileStore>(folder_, 0700));
        cache->setMaximumTotalFileSize(size);
        cache->setMaximumTotalFileCount(count);
        return cache;
    }
    bool holds(const std::string& name) const { return std::filesystem::exists(folder_ + "/" + name); }

    std::string root_, folder_;
};

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST_F(FileCacheTest, TheTwoHundredAndFirstFileDiscardsTheOldest) {
    auto cache = makeCache(100 * kMiB, 200);
    for (int i = 0; i < 201; ++i) ASSERT_TRUE(cache->storeFile("f" + std::to_string(i), Data{std::uint8_t(i)}));
    EXPECT_EQ(cache->totalFileCount(), 200u);
    EXPECT_FALSE(holds("f0"));
    EXPECT_TRUE(holds("f1"));
    EXPECT_TRUE(holds("f200"));
}

TEST_F(FileCacheTest, AFileThatWouldPassOneHundredMebibytesDiscardsOlderFiles) {
    auto cache = makeCache(100 * kMiB, 200);
    const Data big(30 * kMiB, 7);
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(cache->storeFile(name, big));
    EXPECT_EQ(cache->totalFileSize(), 90 * kMiB);
    ASSERT_TRUE(cache->storeFile("d", big));
    EXPECT_FALSE(holds("a"));
    EXPECT_TRUE(holds("b") && holds("c") && holds("d"));
    EXPECT_EQ(cache->totalFileSize(), 90 * kMiB);
}

TEST_F(FileCacheTest, AFileLargerThanTheLimitIsNotKeptAndDiscardsNothing) {
    auto cache = makeCache(10, 200);
    ASSERT_TRUE(cache->storeFile("small", Data(4, 1)));
    EXPECT_FALSE(cache->storeFile("huge", Data(11, 1)));
    EXPECT_TRUE(holds("small"));
    EXPECT_FALSE(holds("huge"));
}

TEST_F(FileCacheTest, ReplacingAFileCountsOnlyItsNewContents) {
    auto cache = makeCache(10, 2);
    ASSERT_TRUE(cache->storeFile("a", Data(6, 1)));
    ASSERT_TRUE(cache->storeFile("b", Data(2, 1)));
    ASSERT_TRUE(cache->storeFile("a", Data(8, 2)));  // 8 + 2 fits: nothing is discarded
    EXPECT_TRUE(holds("a") && holds("b"));
    EXPECT_EQ(cache->totalFileSize(), 10u);
    EXPECT_EQ(*vorn::readFile(folder_ + "/a"), Data(8, 2));
}

TEST_F(FileCacheTest, ANewCacheCountsWhatTheFolderHoldsAndDropsInterruptedWrites) {
    {
        auto cache = makeCache(100, 3);
        for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(cache->storeFile(name, Data(1, 1)));
    }
    ASSERT_TRUE(vorn::writeFileAtomically(folder_ + "/c.tmp-1-0000000000000001", Data(1, 1)));
    auto cache = makeCache(100, 3);
    EXPECT_EQ(cache->totalFileCount(), 3u);
    EXPECT_FALSE(holds("c.tmp-1-0000000000000001"));
    ASSERT_TRUE(cache->storeFile("d", Data(1, 1)));
    EXPECT_EQ(cache->totalFileCount(), 3u);
}

TEST_F(FileCacheTest, IdentifiersThatAreNotOneFileNameAreRefused) {
    auto cache = makeCache(100, 10);
    for (const char* bad : {"", "../escape", "a/b", ".hidden", "-dash", "x.tmp-1-2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cache->storeFile(bad, Data(1, 1)));
        EXPECT_FALSE(cache->fileStore()->loadFile(bad));
    }
    EXPECT_FALSE(std::filesystem::exists(root_ + "/Library/Caches/escape"));
}

TEST_F(FileCacheTest, TheFolderIsPrivateAndFilesAreOwnerOnly) {
    auto cache = makeCache(100, 10);
    ::umask(022);
    ASSERT_TRUE(cache->fileStore()->ensureDirectory());
    ASSERT_TRUE(cache->storeFile("a", Data(1, 1)));
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder_ + "/a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileCacheTest, RemoveAllFilesEmptiesTheFolderAndTheFaultHandlerAnswersMisses) {
    struct Handler : vorn::FileCacheFaultHandler {
        std::string asked;
        void loadFileForIdentifier(FileCache&, const std::string& identifier,
                                   std::function<void(std::optional<Data>, std::optional<vorn::Error>)> done) override {
            asked = identifier;
            done(std::nullopt, std::nullopt);
        }
    };
    auto handler = std::make_shared<Handler>();
    auto cache = makeCache(100, 10);
    cache->setFaultHandler(handler);
    ASSERT_TRUE(cache->storeFile("a", Data(3, 1)));
    cache->removeAllFiles();
    EXPECT_EQ(cache->totalFileCount(), 0u);
    bool called = false;
    cache->fetchFile("a", [&](std::optional<Data> data, std::optional<vorn::Error> error) {
        called = true;
        EXPECT_FALSE(data);
        EXPECT_FALSE(error);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(handler->asked, "a");
}

}  // namespace
