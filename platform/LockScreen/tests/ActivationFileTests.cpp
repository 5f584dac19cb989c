// The activation file holds the teacher's passcode: only a regular 0600 file
// of this user, reached without a link, is taken, and a refusal never tells
// its contents.
#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "LockScreen/DHLockScreenActivationFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ActivationFileTest : ::testing::Test {
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/lockscreen-file-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        ASSERT_TRUE(vorn::createDirectory(DHLockScreenActivationFile::folder(), 0700));
    }
    void TearDown() override {
        vorn::VornRoot::setPath({});
        vorn::removeItem(root);
    }
    std::string write(const std::string& bundle, const vorn::Value& value, mode_t mode) {
        auto bytes = vorn::PropertyList::encode(value);
        std::string path = DHLockScreenActivationFile::pathForBundle(bundle);
        EXPECT_TRUE(vorn::writeFileAtomically(path, *bytes, mode));
        return path;
    }
    static vorn::Value context() {
        vorn::Dictionary c;
        c.set("passcode", vorn::Value("9876"));
        c.set("lockedByLabel", vorn::Value("Ms Smith"));
        return vorn::Value(vorn::Dictionary{{"ActivationContext", vorn::Value(c)}});
    }
};

TEST_F(ActivationFileTest, TakesOnlyAPrivateRegularFile) {
    std::string good = write("Toy", context(), 0600);
    auto read = DHLockScreenActivationFile::read(good);
    ASSERT_TRUE(read) << read.error().description();
    EXPECT_EQ(*read->find("passcode")->asString(), "9876");

    std::string open = write("Open", context(), 0644);
    std::string link = DHLockScreenActivationFile::pathForBundle("Linked");
    ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
    for (const std::string& path : {open, link}) {
        auto refused = DHLockScreenActivationFile::read(path);
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.error().description().find("9876"), std::string::npos);
    }
    EXPECT_EQ(DHLockScreenActivationFile::bundlesWithFiles(), (std::vector<std::string>{"Linked", "Open", "Toy"}));
}

TEST_F(ActivationFileTest, MalformedFilesAreClearErrors) {
    vorn::Data junk{'n', 'o', 'p', 'e'};
    std::string path = DHLockScreenActivationFile::pathForBundle("Junk");
    ASSERT_TRUE(vorn::writeFileAtomically(path, junk, 0600));
    EXPECT_FALSE(DHLockScreenActivationFile::read(path));
    std::string noContext = write("Bare", vorn::Value(vorn::Dictionary{{"Other", vorn::Value(1)}}), 0600);
    EXPECT_FALSE(DHLockScreenActivationFile::read(noContext));
    EXPECT_FALSE(DHLockScreenActivationFile::read(DHLockScreenActivationFile::pathForBundle("Missing")));
    EXPECT_FALSE(DHLockScreenActivationFile::remove("../escape"));
    EXPECT_TRUE(DHLockScreenActivationFile::remove("Bare"));
    EXPECT_NE(::access(noContext.c_str(), F_OK), 0);
}

}  // namespace
