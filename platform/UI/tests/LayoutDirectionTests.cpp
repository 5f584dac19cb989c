// A program's layout direction at start: the direction of the language its
// texts come in, which is the localization it ships that serves the
// process's languages; a program without a right-to-left one stays left to
// right.
#include "UI/Application.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn::ui;

namespace {

constexpr auto LTR = LayoutDirection::LeftToRight;
constexpr auto RTL = LayoutDirection::RightToLeft;

TEST(LayoutDirection, LanguagesReadInTheirScriptsDirection) {
    const std::pair<const char*, LayoutDirection> cases[] = {
        {"ar", RTL}, {"ar_EG", RTL}, {"he", RTL}, {"he-IL", RTL}, {"fa", RTL}, {"ur", RTL}, {"az_Arab", RTL},
        {"en", LTR}, {"de_DE", LTR}, {"zh-Hant", LTR}, {"az_Latn", LTR}, {"", LTR}, {"xx", LTR}, {"!!", LTR},
    };
    for (const auto& [language, direction] : cases) EXPECT_EQ(Application::layoutDirectionForLanguage(language), direction) << language;
}

TEST(LayoutDirection, TheLocalizationTheTextsComeInDecides) {
    using List = std::vector<std::string>;
    const struct {
        List shipped, preferred;
        LayoutDirection direction;
    } cases[] = {
        {{"ar", "en"}, {"ar"}, RTL},
        {{"ar", "en"}, {"ar_SA"}, RTL},
        {{"ar", "en"}, {"fr", "ar"}, RTL},        // no French: the texts are Arabic
        {{"ar", "en"}, {"en", "ar"}, LTR},
        {{"ar", "en"}, {"he", "en"}, LTR},        // no Hebrew: the texts are English
        {{"en"}, {"ar"}, LTR},                    // a program with English alone
        {{}, {"ar"}, LTR},
        {{"ar", "en"}, {}, LTR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::layoutDirectionForLocalizations(c.shipped, c.preferred), c.direction)
            << testing::PrintToString(c.shipped) << " for " << testing::PrintToString(c.preferred);
}

struct LayoutDirectionAtStart : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    void TearDown() override {
        ::unsetenv("VORN_LANGUAGES");
        Application::shared().setLayoutDirection(LTR);
    }
};

TEST_F(LayoutDirectionAtStart, TheProcesssLanguagesSetTheApplicationsDirection) {
    auto& app = Application::shared();
    ::setenv("VORN_LANGUAGES", "ar,en", 1);
    app.setLayoutDirectionForLocalizations({"en"});
    EXPECT_EQ(app.traitCollection().layoutDirection, LTR);
    app.setLayoutDirectionForLocalizations({"ar", "en"});
    EXPECT_EQ(app.traitCollection().layoutDirection, RTL);
    ::setenv("VORN_LANGUAGES", "de", 1);
    app.setLayoutDirectionForLocalizations({"ar", "en"});
    EXPECT_EQ(app.traitCollection().layoutDirection, LTR);
}

}  // namespace
