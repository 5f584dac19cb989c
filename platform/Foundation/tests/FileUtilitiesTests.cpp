#include "Foundation/FileUtilities.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace vorn;
using vorn::testing::TempFolder;

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

void writeRaw(const std::string& path, const Data& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::size_t entriesIn(const std::string& folder) {
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

class AtomicWriteCrash : public ::testing::Test {
protected:
    void TearDown() override { setAtomicWriteFaultHookForTesting({}); }
    TempFolder dir;
};

}  // namespace

TEST_F(AtomicWriteCrash, CrashBeforeRenameLeavesTheOldFileIntact) {
    const std::string path = dir / "StudentConfiguration.plist";
    const Dictionary before{{"Version", 1}, {"Name", "old"}};
    ASSERT_TRUE(writePropertyListFile(path, before));

    int calls = 0;
    setAtomicWriteFaultHookForTesting([&](const std::string& target) -> std::optional<Error> {
        ++calls;
        EXPECT_EQ(target, path);
        return Error("Test", 1);
    });
    auto result = writePropertyListFile(path, Dictionary{{"Version", 2}, {"Name", std::string(10000, 'n')}});
    EXPECT_FALSE(result);
    EXPECT_EQ(calls, 1);

    auto read = readPropertyListFile(path);
    ASSERT_TRUE(read) << read.error().description();
    EXPECT_EQ(*read, Value(before));

    setAtomicWriteFaultHookForTesting({});
    ASSERT_TRUE(writePropertyListFile(path, Dictionary{{"Version", 3}}));
    EXPECT_EQ(readPropertyListFile(path)->asDictionary()->integer("Version"), 3);
}

TEST(FileUtilities, AtomicWriteReplacesContentsWithTheGivenModeAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const mode_t oldMask = ::umask(0077);
    const std::string path = dir / "secret.plist";
    ASSERT_TRUE(writeFileAtomically(path, Data{'o', 'n', 'e'}, 0644));
    EXPECT_EQ(modeOf(path), 0644u);  // not narrowed by the umask
    ASSERT_TRUE(writeFileAtomically(path, Data{'t', 'w', 'o'}, kSecretFileMode));
    ::umask(oldMask);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(*readFile(path), (Data{'t', 'w', 'o'}));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(FileUtilities, ReadErrorsArePOSIXErrorsWithThePath) {
    TempFolder dir;
    writeRaw(dir / "big", Data(100, 1));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::size_t cap;
        int errorNumber;
    } cases[] = {
        {dir / "missing", 1000, ENOENT},
        {dir / "big", 99, EFBIG},
        {dir.path(), 1000, EISDIR},
        {dir / "fifo", 1000, EINVAL},  // not a regular file, and no hang waiting for a writer
    };
    for (const auto& c : cases) {
        auto r = readFile(c.path, c.cap);
        ASSERT_FALSE(r) << c.path;
        EXPECT_TRUE(r.error().is(kPOSIXErrorDomain, c.errorNumber)) << r.error().description();
        EXPECT_EQ(r.error().userInfo.string(kFilePathErrorKey), c.path);
    }
    EXPECT_EQ(readFile(dir / "big", 100)->size(), 100u);
}

TEST(FileUtilities, CorruptOrTruncatedPropertyListFileReadsAsCorrupt) {
    TempFolder dir;
    Data good = *PropertyList::encode(Dictionary{{"Records", Array{Dictionary{{"a", 1}}, Dictionary{{"b", 2}}}}});
    struct Case {
        const char* name;
        Data bytes;
    } cases[] = {
        {"truncated binary", Data(good.begin(), good.begin() + good.size() / 2)},
        {"empty", {}},
        {"garbage", Data{'n', 'o', 'p', 'e'}},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        writeRaw(path, c.bytes);
        auto r = readPropertyListFile(path);
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.error().is(kVornFoundationErrorDomain, kPropertyListReadCorruptError)) << r.error().description();
        EXPECT_EQ(r.error().userInfo.string(kFilePathErrorKey), path);
    }
}

TEST(FileUtilities, FoldersAreCreatedWithTheirModeAndRemovedWithoutFollowingLinks) {
    TempFolder dir;
    const std::string nested = dir / "a/b/c";
    ASSERT_TRUE(createDirectory(nested, 0700));
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_TRUE(createDirectory(nested, 0700));  // already there
    writeRaw(dir / "file", Data{1});
    auto notFolder = createDirectory(dir / "file/sub");
    ASSERT_FALSE(notFolder);
    EXPECT_EQ(notFolder.error().domain, kPOSIXErrorDomain);

    TempFolder outside;
    writeRaw(outside / "keep", Data{1});
    std::filesystem::create_directory_symlink(outside.path(), dir / "a/b/link");
    ASSERT_TRUE(removeItem(dir / "a"));
    EXPECT_FALSE(fileExists(dir / "a"));
    EXPECT_TRUE(fileExists(outside / "keep"));
    EXPECT_TRUE(removeItem(dir / "a"));  // missing is fine
}
