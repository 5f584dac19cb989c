#include "Foundation/FileUtilities.h"
#include "Foundation/LocalizedStrings.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vorn;
using vorn::testing::TempFolder;

namespace {

class LocalizedStringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        write("en", "Localizable", {{"Teacher", "Teacher"}, {"Favorites", "Favorites"}, {"Only English", "Only English"}});
        write("de", "Localizable", {{"Teacher", "Lehrkraft"}, {"Favorites", "Favoriten"}});
        write("de_AT", "Localizable", {{"Teacher", "Lehrperson"}});
        write("en", "Alerts", {{"OK", "OK"}});
        ASSERT_TRUE(createDirectory(resources / "fr.lproj"));
        std::ofstream(resources / "fr.lproj/Localizable.strings") << "not a property list";
    }
    void write(const std::string& language, const std::string& table, Dictionary strings) {
        ASSERT_TRUE(createDirectory(resources / (language + ".lproj")));
        ASSERT_TRUE(writePropertyListFile(resources / (language + ".lproj/" + table + ".strings"), strings,
                                          PropertyListFormat::XML));
    }
    TempFolder resources;
};

}  // namespace

TEST_F(LocalizedStringsTest, LookupFollowsLanguagesThenDevelopmentLanguageThenDefault) {
    LocalizedStrings german(resources.path(), {"de_AT", "de"});
    LocalizedStrings english(resources.path(), {"en"});
    LocalizedStrings french(resources.path(), {"fr"});
    struct Case {
        const LocalizedStrings& strings;
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    } cases[] = {
        {german, "Teacher", "", "Localizable", "Lehrperson"},
        {german, "Favorites", "", "Localizable", "Favoriten"},
        {german, "Only English", "", "Localizable", "Only English"},  // development language
        {german, "OK", "", "Alerts", "OK"},
        {english, "Missing key", "Fallback", "Localizable", "Fallback"},
        {english, "Missing key", "", "Localizable", "Missing key"},  // no default: the key itself
        {english, "Teacher", "", "NoSuchTable", "Teacher"},
        {english, "Teacher", "x", "../en.lproj/Localizable", "x"},
        {french, "Teacher", "", "Localizable", "Teacher"},  // corrupt table counts as empty
    };
    for (const auto& c : cases) EXPECT_EQ(c.strings.localizedString(c.key, c.value, c.table), c.expected) << c.key;
}
