#include "Foundation/VornRoot.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace vorn;
using vorn::testing::TempFolder;

namespace {

// Sets or clears an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class RootTest : public ::testing::Test {
protected:
    void SetUp() override { VornRoot::setPath(root.path()); }
    void TearDown() override { VornRoot::setPath({}); }
    TempFolder root;
};

}  // namespace

TEST(VornRootChoice, SetPathThenEnvironmentThenXDGThenHome) {
    ScopedEnv vorn("VORN_ROOT", "/r/vorn/");
    ScopedEnv xdg("XDG_DATA_HOME", "/r/xdg");
    ScopedEnv home("HOME", "/r/home");
    EXPECT_EQ(VornRoot::path(), "/r/vorn");
    VornRoot::setPath("/r/option");
    EXPECT_EQ(VornRoot::path(), "/r/option");
    VornRoot::setPath({});
    {
        ScopedEnv noVorn("VORN_ROOT", nullptr);
        EXPECT_EQ(VornRoot::path(), "/r/xdg/vorn");
        ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(VornRoot::path(), "/r/home/.local/share/vorn");
    }
}

TEST_F(RootTest, LayoutMapsContainerPathsAndUserLibraries) {
    EXPECT_EQ(VornRoot::systemPath("/Library/StudentConfiguration.plist"), root / "system/Library/StudentConfiguration.plist");
    EXPECT_EQ(VornRoot::userLibraryFolder("student1"), root / "users/student1/Library");
    EXPECT_EQ(VornRoot::runFolder(), root / "run");
    for (const char* bad : {"Library/X", "/Library/../../etc", "/Library/./X", ""})
        EXPECT_FALSE(VornRoot::systemPath(bad)) << bad;
    for (const char* bad : {"", "..", ".hidden", "-rf", "a/b", "a b", "\xC3\xA9t\xC3\xA9", "x\n"})
        EXPECT_FALSE(VornRoot::userLibraryFolder(bad)) << bad;
    EXPECT_FALSE(VornRoot::userLibraryFolder(std::string(65, 'a')));

    auto run = VornRoot::ensureRunFolder();
    ASSERT_TRUE(run);
    struct stat st{};
    ASSERT_EQ(::stat(run->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RootTest, OutsidePathsStayInsideTheirFolderAndTheRoot) {
    const std::string base = root / "users/a/Library/Cache";
    std::filesystem::create_directories(base + "/sub");
    TempFolder outside;
    std::filesystem::create_directory_symlink(outside.path(), base + "/escape");
    std::filesystem::create_directory_symlink(base + "/sub", base + "/inner");
    std::filesystem::create_symlink(outside / "nothing-yet", base + "/dangling");
    std::filesystem::create_directory_symlink(root / "users", base + "/up");

    struct Case {
        const char* relative;
        std::optional<std::string> resolved;  // nullopt: refused
        int errorNumber = 0;
    } cases[] = {
        {"file.png", base + "/file.png"},
        {"sub/new/file.png", base + "/sub/new/file.png"},
        {"inner/file.png", base + "/sub/file.png"},
        {"sub//file.png", base + "/sub/file.png"},
        {"", std::nullopt, EINVAL},
        {"..", std::nullopt, EINVAL},
        {"../x", std::nullopt, EINVAL},
        {"sub/../../x", std::nullopt, EINVAL},
        {"./file", std::nullopt, EINVAL},
        {"/etc/passwd", std::nullopt, EINVAL},
        {"escape/file", std::nullopt, EACCES},
        {"escape", std::nullopt, EACCES},
        {"dangling", std::nullopt, EACCES},
        {"up/b/Library/x", std::nullopt, EACCES},
    };
    for (const auto& c : cases) {
        auto r = VornRoot::resolveInside(base, c.relative);
        if (c.resolved) {
            ASSERT_TRUE(r) << c.relative << ": " << r.error().description();
            EXPECT_EQ(*r, *c.resolved);
        } else {
            ASSERT_FALSE(r) << c.relative << " -> " << *r;
            EXPECT_TRUE(r.error().is(kPOSIXErrorDomain, c.errorNumber)) << c.relative << ": " << r.error().description();
        }
    }
    EXPECT_FALSE(VornRoot::resolveInside(std::string("a\0b", 3).insert(0, base + "/"), "x"));
}

TEST_F(RootTest, FolderOutsideTheRootIsRefused) {
    TempFolder outside;
    auto r = VornRoot::resolveInside(outside.path(), "file");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(kPOSIXErrorDomain, EACCES));
    EXPECT_FALSE(VornRoot::ensureFolder(outside / "x"));
    EXPECT_TRUE(VornRoot::ensureFolder(root / "system/Library/Preferences"));
}
