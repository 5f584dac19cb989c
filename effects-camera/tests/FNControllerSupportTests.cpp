#include "FNCameraOption.h"
#include "FNLastActiveDate.h"
#include "FNNamedBlocks.h"
#include "FNSelectionLabel.h"
#include "FNToolbarLayout.h"

#include "Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn;
namespace fs = std::filesystem;
using K = FNToolbarItemSpec::Kind;

TEST(FNToolbarLayout, ItemListsOfEachMode) {
    auto capture = FNToolbarLayout::itemsForMode(1, 2);
    EXPECT_EQ(capture, (std::vector<FNToolbarItemSpec>{{K::FixedSpace, 13}, {K::Filter}, {K::FlexibleSpace}, {K::Shutter},
                                                        {K::FlexibleSpace}, {K::Flip}, {K::FixedSpace, 13}}));
    auto selection = FNToolbarLayout::itemsForMode(2, 2);
    ASSERT_EQ(selection.size(), 9u);
    EXPECT_EQ(selection[2], (FNToolbarItemSpec{K::FixedSpace, 37.5}));
    EXPECT_EQ(selection[3].kind, K::Share);
    EXPECT_EQ(selection[4], (FNToolbarItemSpec{K::FixedSpace, 47.5}));
    EXPECT_EQ(selection[5].kind, K::Delete);
    auto edit = FNToolbarLayout::itemsForMode(3, 1);
    ASSERT_EQ(edit.size(), 9u);
    EXPECT_EQ(edit[0], (FNToolbarItemSpec{K::FixedSpace, 23}));
    EXPECT_EQ(edit[5].kind, K::SelectionLabel);
    EXPECT_EQ(edit[7].kind, K::Cancel);
    for (int other : {0, 4, -1}) EXPECT_TRUE(FNToolbarLayout::itemsForMode(other, 2).empty()) << other;
}

TEST(FNToolbarLayout, RotationMaskAndGeometry) {
    struct Case {
        int mode;
        bool statusBar, shelf;
        int mask;
    } cases[] = {{1, true, true, 12}, {1, false, true, 4}, {1, true, false, 8}, {1, false, false, 0},
                 {2, false, false, 15}, {3, true, true, 15}, {0, true, true, 0}};
    for (auto& c : cases)
        EXPECT_EQ(FNToolbarLayout::rotationOptionMask(c.mode, c.statusBar, c.shelf), c.mask) << c.mode << c.statusBar << c.shelf;
    EXPECT_EQ(FNToolbarLayout::glassShelfHeight(true, 77), 203);
    EXPECT_EQ(FNToolbarLayout::glassShelfHeight(false, 77), 193);
    EXPECT_EQ(FNToolbarLayout::bottomBarHeight(17), 111);
}

TEST(FNSelectionLabel, OnlyTheCountPlaceholderIsFilled) {
    auto table = [](const std::string& key) -> std::string {
        if (key == "SELECT_PHOTOS_MESSAGE") return "Select Photos";
        if (key == "ONE_SELECTED_MESSAGE") return "%d Photo Selected";
        return "%lu Photos Selected %s %n %@ 100%%";
    };
    EXPECT_EQ(FNSelectionLabel::text(table, 0), "Select Photos");
    EXPECT_EQ(FNSelectionLabel::text(table, 1), "1 Photo Selected");
    EXPECT_EQ(FNSelectionLabel::text(table, 3), "3 Photos Selected %s %n %@ 100%");
    EXPECT_EQ(FNSelectionLabel::fillCount("%1$d ausgewählt", 4), "4 ausgewählt");
    EXPECT_EQ(FNSelectionLabel::fillCount("trailing %", 4), "trailing %");
}

TEST(FNLastActiveDate, MoreThan480SecondsResets) {
    fs::path folder = fs::temp_directory_path() / ("fn-date-" + std::to_string(getpid()));
    auto defaults = *UserDefaults::make("com.quorvin.Flashnook", folder.string());
    Date left(1000);
    EXPECT_FALSE(FNLastActiveDate::shouldResetEffects(*defaults, Date(5000)));  // never left
    FNLastActiveDate::update(*defaults, left);
    EXPECT_FALSE(FNLastActiveDate::shouldResetEffects(*defaults, Date(1480)));
    EXPECT_TRUE(FNLastActiveDate::shouldResetEffects(*defaults, Date(1481)));
    ASSERT_TRUE(defaults->setObject(Value(Data{1, 2, 3}), FNLastActiveDate::kKey));  // not an archive
    EXPECT_FALSE(FNLastActiveDate::shouldResetEffects(*defaults, Date(9999)));
    ASSERT_TRUE(defaults->setObject(Value("yesterday"), FNLastActiveDate::kKey));  // not data
    EXPECT_FALSE(FNLastActiveDate::shouldResetEffects(*defaults, Date(9999)));
    fs::remove_all(folder);
}

TEST(FNNamedBlocks, ReplaceRemoveAndPerform) {
    FNNamedBlocks blocks;
    std::vector<int> ran;
    blocks.addBlockNamed("a", [&] { ran.push_back(1); });
    blocks.addBlockNamed("a", [&] { ran.push_back(2); });
    blocks.performBlockNamed("a", false);
    blocks.performBlockNamed("a", true);
    blocks.performBlockNamed("a", true);
    EXPECT_EQ(ran, (std::vector<int>{2, 2}));
    blocks.addBlockNamed("b", [&] { ran.push_back(3); });
    blocks.addBlockNamed("b", {});
    EXPECT_FALSE(blocks.contains("b"));
}

TEST(FNCameraOption, NumberAndSource) {
    auto ok = FNParseCameraOption("0=test:ball");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->first, 0);
    EXPECT_EQ(ok->second.description(), "test:ball");
    for (const char* bad : {"=test", "x=test", "100=test", "1", "1=gopher:x", "-1=test"})
        EXPECT_FALSE(FNParseCameraOption(bad)) << bad;
}
