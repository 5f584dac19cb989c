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

TEST_F(LocalizedStringsTest, PreferredLocalizationsTakeTheFirstServedLanguageOrItsShorterForm) {
    LocalizedStrings strings(resources.path());
    EXPECT_EQ(strings.localizations(), (std::vector<std::string>{"de", "de_AT", "en", "fr"}));
    EXPECT_TRUE(LocalizedStrings(resources.path() + "/missing").localizations().empty());
    EXPECT_EQ(strings.textForKey("Favorites"), std::optional<std::string>("Favorites"));
    EXPECT_EQ(strings.textForKey("Missing key"), std::nullopt);

    const std::vector<std::string> available{"de", "de_AT", "en", "zh-Hant", "zh"};
    struct Case {
        std::vector<std::string> preferred;
        std::vector<std::string> expected;
    } cases[] = {
        {{"de-AT"}, {"de_AT"}},           // separators and case do not count
        {{"DE_ch"}, {"de"}},              // the shorter form
        {{"ja", "en-GB"}, {"en"}},        // the first preferred language any serves
        {{"zh-Hant-TW"}, {"zh-Hant"}},
        {{"zh-Hans-CN"}, {"zh"}},
        {{"ja", "fr"}, {}},
        {{}, {}},
        {{""}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalizedStrings::preferredLocalizations(available, c.preferred), c.expected)
            << (c.preferred.empty() ? "none" : c.preferred.front());
}
