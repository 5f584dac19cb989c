#include "OVKFileBasedKeyedDataStore.h"
#include "PUPDeckhallFileCacheBackedKeyedDataStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

class KeyedDataStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pupild-keyed-XXXXXX";
        root_ = ::mkdtemp(pattern);
        folder_ = root_ + "/Library/Caches/Resources";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root_, folder_;
};

TEST_F(KeyedDataStoreTest, TheResourceStoreReplacesKeepsAndEmpties) {
    auto store = PUPDeckhallFileCacheBackedKeyedDataStore::make(folder_, 104857600, 200);
    ASSERT_TRUE(store->setData(vorn::Data{1}, "k"));
    ASSERT_TRUE(store->setData(vorn::Data{2, 2}, "k"));
    EXPECT_EQ(**store->dataForKey("k"), (vorn::Data{2, 2}));
    EXPECT_FALSE(store->setData(std::nullopt, "k"));  // single removal is not supported
    EXPECT_FALSE(store->removeDataForKey("k"));
    EXPECT_TRUE(store->dataForKey("k")->has_value());
    EXPECT_FALSE(store->dataForKey("missing")->has_value());
    ASSERT_TRUE(store->removeAllData());
    EXPECT_FALSE(store->dataForKey("k")->has_value());
}

TEST_F(KeyedDataStoreTest, TheResourceStoreRecreatesItsFolderPrivateAndKeepsTwoHundredFiles) {
    auto store = PUPDeckhallFileCacheBackedKeyedDataStore::make(folder_, 104857600, 200);
    ASSERT_TRUE(store->setData(vorn::Data{1}, "first"));
    std::filesystem::remove_all(folder_);
    for (int i = 0; i < 201; ++i) ASSERT_TRUE(store->setData(vorn::Data{std::uint8_t(i)}, "k" + std::to_string(i)));
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(store->fileCache()->totalFileCount(), 200u);
    EXPECT_FALSE(store->dataForKey("k0")->has_value());
    EXPECT_TRUE(store->dataForKey("k200")->has_value());
}

TEST_F(KeyedDataStoreTest, TheImageStoreRefusesKeysThatAreNotOneFileName) {
    OVKFileBasedKeyedDataStore images(root_ + "/UserImages");
    const std::string key = "0A0A0A0A-0000-4000-8000-00000000000A";
    ASSERT_TRUE(images.setData(vorn::Data{9}, key));
    EXPECT_EQ(**images.dataForKey(key), vorn::Data{9});
    for (const char* bad : {"../x", "a/b", "", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(images.setData(vorn::Data{1}, bad));
        EXPECT_FALSE(images.dataForKey(bad));
        EXPECT_FALSE(images.removeDataForKey(bad));
    }
    ASSERT_TRUE(images.removeDataForKey(key));
    EXPECT_FALSE(images.dataForKey(key)->has_value());
}

}  // namespace
