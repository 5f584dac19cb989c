#include "Foundation/FileUtilities.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

using namespace vorn;
using vorn::testing::TempFolder;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { VornRoot::setPath(root.path()); }
    void TearDown() override { VornRoot::setPath({}); }

    std::shared_ptr<UserDefaults> open(const std::string& domain = "com.quorvin.pupild") {
        auto d = UserDefaults::makeForSystem(domain);
        EXPECT_TRUE(d) << d.error().description();
        return *d;
    }
    TempFolder root;
};

}  // namespace

TEST_F(UserDefaultsTest, ValuesPersistAcrossInstancesAsABinaryPropertyList) {
    auto first = open();
    EXPECT_EQ(first->filePath(), root / "system/Library/Preferences/com.quorvin.pupild.plist");
    ASSERT_TRUE(first->setObject(Value("ABC"), "DeviceIdentifier"));
    ASSERT_TRUE(first->setInteger(5, "Count"));
    ASSERT_TRUE(first->setObject(Value(Date(1000.5)), "LastDate"));

    auto second = open();
    EXPECT_EQ(second->stringForKey("DeviceIdentifier"), "ABC");
    EXPECT_EQ(second->integerForKey("Count"), 5);
    EXPECT_EQ(second->dateForKey("LastDate"), Date(1000.5));
    auto onDisk = readPropertyListFile(first->filePath());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(PropertyList::detectFormat(*readFile(first->filePath())), PropertyListFormat::Binary);

    ASSERT_TRUE(second->removeObjectForKey("Count"));
    ASSERT_TRUE(first->synchronize());
    EXPECT_FALSE(first->objectForKey("Count"));
    EXPECT_EQ(first->stringForKey("DeviceIdentifier"), "ABC");
}

TEST_F(UserDefaultsTest, RegisteredDefaultsSitUnderStoredValuesAndAreNotWritten) {
    auto d = open();
    d->registerDefaults({{"DisconnectedSessionTimeout", 10.0}, {"Name", "default"}});
    EXPECT_EQ(d->doubleForKey("DisconnectedSessionTimeout"), 10.0);
    ASSERT_TRUE(d->setDouble(2.5, "DisconnectedSessionTimeout"));
    EXPECT_EQ(d->doubleForKey("DisconnectedSessionTimeout"), 2.5);
    ASSERT_TRUE(d->removeObjectForKey("DisconnectedSessionTimeout"));
    EXPECT_EQ(d->doubleForKey("DisconnectedSessionTimeout"), 10.0);
    EXPECT_EQ(d->dictionaryRepresentation().string("Name"), "default");

    auto fresh = open();
    EXPECT_FALSE(fresh->objectForKey("Name"));
    EXPECT_FALSE(fresh->objectForKey("DisconnectedSessionTimeout"));
}

TEST_F(UserDefaultsTest, WrongTypeReadsAsAbsentAndMissingNumbersAsZero) {
    auto d = open();
    d->registerDefaults({{"Text", "7"}, {"Number", 7}, {"Real", 2.75}, {"Flag", true}, {"Blob", Data{1}}, {"List", Array{1}},
                         {"Map", Dictionary{{"a", 1}}}, {"When", Date(3.0)}});
    EXPECT_EQ(d->integerForKey("Text"), 0);
    EXPECT_FALSE(d->boolForKey("Text"));
    EXPECT_EQ(d->doubleForKey("Blob"), 0.0);
    EXPECT_FALSE(d->stringForKey("Number"));
    EXPECT_FALSE(d->dataForKey("Text"));
    EXPECT_FALSE(d->arrayForKey("Map"));
    EXPECT_FALSE(d->dictionaryForKey("List"));
    EXPECT_FALSE(d->dateForKey("Real"));
    EXPECT_EQ(d->integerForKey("Missing"), 0);
    EXPECT_FALSE(d->boolForKey("Missing"));

    EXPECT_EQ(d->integerForKey("Real"), 2);
    EXPECT_TRUE(d->boolForKey("Number"));
    EXPECT_EQ(d->doubleForKey("Flag"), 1.0);
    EXPECT_EQ(d->dataForKey("Blob"), (Data{1}));
    EXPECT_EQ(d->arrayForKey("List"), (Array{1}));
    EXPECT_EQ(d->dictionaryForKey("Map")->integer("a"), 1);
}

TEST_F(UserDefaultsTest, WritersOfTwoInstancesKeepEachOthersKeys) {
    auto a = open();
    auto b = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            auto& d = t % 2 ? a : b;
            for (int i = 0; i < 25; ++i) EXPECT_TRUE(d->setInteger(i, "k" + std::to_string(t) + "-" + std::to_string(i)));
        });
    }
    for (auto& t : threads) t.join();
    auto check = open();
    EXPECT_EQ(check->dictionaryRepresentation().size(), 100u);
}

TEST_F(UserDefaultsTest, CorruptFileReadsAsEmptyAndIsKeptAsideOnWrite) {
    const std::string folder = UserDefaults::systemPreferencesFolder();
    ASSERT_TRUE(createDirectory(folder));
    std::ofstream(folder + "/com.example.plist") << "bplist00 truncated";
    auto d = open("com.example");
    EXPECT_TRUE(d->loadError());
    EXPECT_FALSE(d->objectForKey("x"));
    ASSERT_TRUE(d->setBool(true, "x"));
    EXPECT_TRUE(fileExists(folder + "/com.example.plist.corrupt"));
    EXPECT_TRUE(open("com.example")->boolForKey("x"));
}

TEST_F(UserDefaultsTest, UserDomainsLiveInTheUserLibraryAndNamesAreChecked) {
    auto d = UserDefaults::makeForUser("com.quorvin.Doorvey", "student1");
    ASSERT_TRUE(d);
    ASSERT_TRUE((*d)->setBool(true, "DVYLocalAuthOnly"));
    EXPECT_EQ((*d)->filePath(), root / "users/student1/Library/Preferences/com.quorvin.Doorvey.plist");
    struct stat st{};
    ASSERT_EQ(::stat((*d)->filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(UserDefaults::makeForUser("com.quorvin.Doorvey", "../x"));
    for (const char* bad : {"", "../x", "a/b", ".hidden"}) EXPECT_FALSE(UserDefaults::makeForSystem(bad)) << bad;
}
