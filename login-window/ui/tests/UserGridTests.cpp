// The user grids: the metric tables and the layout, the grid following its
// users, the cells' name choice, the class grid's user-limit check, and PNGs.
#include "DVYClassUserGridViewController.h"
#include "DoorveyGridTestSupport.h"
#include "DVYCollectionViewStyle.h"
#include "DVYNavigationController.h"
#include "DVYRecentUserGridViewController.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserGridViewCell.h"
#include "DVYUserGridViewLayout.h"
#include "DVYUserInfoViewController.h"
#include "DVYWindowScreens.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "UI/AlertController.h"
#include "UI/Screen.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn::ui;

namespace {

std::shared_ptr<LYUser> student(const std::string& given, const std::string& family, const std::string& username = {}) {
    auto user = LYUser::make();
    user->setGivenName(given);
    user->setFamilyName(family);
    user->setDisplayName(given.empty() ? family : family.empty() ? given : given + " " + family);
    user->setUsername(username.empty() ? given + "." + family : username);
    return user;
}

std::shared_ptr<const LYUserArray> students(std::size_t count) {
    static const char* given[] = {"Ada", "Ben", "Cleo", "Dara", "Eli", "Finn", "Gia", "Hugo", "Ines", "Jon", "Kai", "Lena", "Milo", "Nora", "Omar"};
    static const char* family[] = {"Lovelace", "Okafor", "Ruiz", "Novak", "Sato", "Berg", "Costa", "Laine", "Moreau", "Park", "Quinn", "Haas", "Ito", "Vale", "Diaz"};
    LYUserArray out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(student(given[i % 15], family[i % 15]));
    return std::make_shared<const LYUserArray>(std::move(out));
}

// A collection view of n items on a layout, laid out once.
struct LaidOutGrid : CollectionViewDataSource {
    int count = 0;
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath ip) override {
        return view.dequeueReusableCell("c", ip);
    }
};

std::shared_ptr<CollectionView> layOut(const std::shared_ptr<DVYUserGridViewLayout>& layout, const std::shared_ptr<LaidOutGrid>& source,
                                       Rect frame) {
    auto view = std::make_shared<CollectionView>(frame, layout);
    view->registerCellClass<CollectionViewCell>("c");
    view->setDataSource(source);
    view->reloadData();
    return view;
}

// Views need the toolkit's application.
class UserGridLayout : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop, {768, 1024}};
};

}  // namespace

TEST(UserGridMetrics, TablesByCountDeviceAndOrientation) {
    struct Case {
        bool xl, landscape;
        std::uint64_t n, rows, columns;
        double diameter, horizontal, verticalBase;  // vertical gap = v(verticalBase); -1: 0
    };
    const Case cases[] = {
        {false, false, 0, 0, 0, 0, 0, -1},    {false, false, 1, 1, 1, 256, 0, -1},  {false, false, 2, 1, 2, 180, 60, -1},
        {false, false, 3, 1, 3, 180, 41, -1}, {false, false, 4, 1, 4, 89, 46, 28},  {false, false, 6, 1, 6, 76, 33, 32},
        {false, false, 7, 2, 4, 89, 46, 28},  {false, false, 10, 2, 5, 89, 46, 28}, {false, false, 11, 2, 6, 76, 33, 32},
        {false, true, 13, 3, 6, 76, 33, 32},  {true, false, 2, 1, 2, 180, 44, -1},  {true, false, 5, 1, 5, 120, 56, 40},
        {true, true, 6, 1, 6, 120, 56, 40},   {true, false, 6, 2, 3, 120, 56, 40},  {true, false, 8, 2, 4, 120, 56, 40},
        {true, true, 13, 3, 6, 120, 56, 40},  {true, false, 13, 3, 5, 120, 56, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "xl " << c.xl << " landscape " << c.landscape << " n " << c.n);
        DVYCollectionViewStyle style(c.xl, c.landscape);
        EXPECT_EQ(style.gridInfoForItemCount(c.n), std::make_pair(c.rows, c.columns));
        const Size item = style.itemSizeForItemCount(c.n);
        EXPECT_EQ(item.width, c.diameter);
        EXPECT_EQ(item.height, c.n == 0 ? 0 : c.diameter + style.fontYDiameter());
        const Size spacing = style.itemSpacingForItemCount(c.n);
        EXPECT_EQ(spacing.width, c.horizontal);
        EXPECT_DOUBLE_EQ(spacing.height, c.verticalBase < 0 ? 0 : style.verticalItemSpaceForSpaceWithFontDescender(c.verticalBase));
    }
    DVYCollectionViewStyle style(false, false);
    const DVYFont font = style.avatarNameFont();
    EXPECT_LT(font.descender, 0);
    EXPECT_DOUBLE_EQ(style.fontYDiameter(), 24 - font.descender);
    EXPECT_DOUBLE_EQ(style.verticalItemSpaceForSpaceWithFontDescender(32), 32 + font.descender);
    EXPECT_EQ(style.fixedHeaderHeight(), 200);
    EXPECT_EQ(DVYCollectionViewStyle(true, false).fixedHeaderHeight(), 300);
}

TEST_F(UserGridLayout, CentresElevenUsersAndKeepsThemUnderTheHeader) {
    DVYCollectionViewStyle style(false, false);
    auto layout = std::make_shared<DVYUserGridViewLayout>(&style, false);
    const DVYLayoutInfo info = layout->layoutInfoForItemCount(11);
    const EdgeInsets insets = layout->edgeInsetsForCollectionViewFrame(Rect(0, 20, 768, 900), info);
    EXPECT_DOUBLE_EQ(insets.left, 73.5);
    EXPECT_DOUBLE_EQ(insets.right, 73.5);
    EXPECT_EQ(insets.bottom, 0);

    // Narrower and shorter than the content: no centring at all.
    const EdgeInsets tight = layout->edgeInsetsForCollectionViewFrame(Rect(0, 0, 500, 100), info);
    EXPECT_EQ(tight, (EdgeInsets{0, 0, 0, 0}));
    EXPECT_EQ(layout->edgeInsetsForCollectionViewFrame(Rect(0, 0, 768, 900), layout->layoutInfoForItemCount(0)), (EdgeInsets{0, 0, 0, 0}));

    auto source = std::make_shared<LaidOutGrid>();
    source->count = 11;
    Screen::main().setSize({768, 1024});
    auto view = layOut(layout, source, Rect(0, 20, 768, 900));
    const auto header = layout->headerAttributes();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame, Rect(60, 0, 648, 200));
    const double headerBottom = 200;
    for (int i = 0; i < 11; ++i) {
        auto a = layout->attributesForItem(*view, {0, i});
        ASSERT_TRUE(a);
        EXPECT_GE(a->frame.origin.y, headerBottom) << i;
        EXPECT_DOUBLE_EQ(a->frame.origin.x, 73.5 + (76 + 33) * (i % 6)) << i;
    }
    EXPECT_EQ(layout->attributesInRect(*view, Rect(0, 0, 768, 2000)).size(), 11u);
    EXPECT_DOUBLE_EQ(layout->contentSize(*view).height, headerBottom + 2 * (info.itemSize.height + info.itemSpacing.height) + info.itemSpacing.height);
    EXPECT_TRUE(layout->shouldInvalidateForBoundsChange(*view, {1, 1}));
}

TEST_F(UserGridLayout, NoUsersLaysOutTheHeaderOnly) {
    DVYCollectionViewStyle style(false, false);
    auto layout = std::make_shared<DVYUserGridViewLayout>(&style, false);
    auto view = layOut(layout, std::make_shared<LaidOutGrid>(), Rect(0, 0, 768, 900));
    EXPECT_TRUE(layout->headerAttributes());
    EXPECT_TRUE(layout->attributesInRect(*view, Rect(0, 0, 768, 900)).empty());
    EXPECT_EQ(layout->contentSize(*view), (Size{768, 200}));
}

TEST_F(UserGridLayout, RightToLeftPutsTheFirstUserRightmost) {
    DVYCollectionViewStyle style(false, false);
    auto layout = std::make_shared<DVYUserGridViewLayout>(&style, true);
    auto source = std::make_shared<LaidOutGrid>();
    source->count = 8;
    auto view = layOut(layout, source, Rect(0, 0, 768, 900));
    auto first = layout->attributesForItem(*view, {0, 0}), fourth = layout->attributesForItem(*view, {0, 3});
    auto fifth = layout->attributesForItem(*view, {0, 4});
    ASSERT_TRUE(first && fourth && fifth);
    EXPECT_GT(first->frame.origin.x, fourth->frame.origin.x);
    EXPECT_EQ(fifth->frame.origin.x, first->frame.origin.x);
    EXPECT_GT(fifth->frame.origin.y, first->frame.origin.y);
}

TEST_F(UserGridLayout, TwoLiveGridsKeepTheirOwnFrames) {
    DVYCollectionViewStyle style(false, false);
    auto below = std::make_shared<DVYUserGridViewLayout>(&style, false), above = std::make_shared<DVYUserGridViewLayout>(&style, false);
    auto many = std::make_shared<LaidOutGrid>(), one = std::make_shared<LaidOutGrid>();
    many->count = 11;
    one->count = 1;
    auto belowView = layOut(below, many, Rect(0, 0, 768, 900));
    const auto before = below->attributesForItem(*belowView, {0, 0});
    auto aboveView = layOut(above, one, Rect(0, 0, 768, 900));
    EXPECT_EQ(below->attributesForItem(*belowView, {0, 0})->frame, before->frame);
    EXPECT_EQ(below->attributesInRect(*belowView, Rect(0, 0, 768, 2000)).size(), 11u);
    EXPECT_EQ(above->attributesForItem(*aboveView, {0, 0})->frame.size.width, 256);
}

class UserGrids : public DoorveyGridScreenTest {
protected:
    DVYWindowSetupController setup;
    void SetUp() override { start(setup); }
    void TearDown() override {
        DVYUserGridViewCell::setLocaleIdentifierForTesting(std::nullopt);
        DoorveyGridScreenTest::TearDown();
    }
    std::shared_ptr<vorn::ui::Window> show(const std::shared_ptr<DVYUserGridViewController>& grid) {
        showStack({grid});
        return window;
    }
};

TEST_F(UserGrids, FirstChangeReloadsLaterOnesBatchAndTheSameArrayDoesNothing) {
    auto grid = DVYClassUserGridViewController::make();
    show(grid);
    const int reloadsAtStart = grid->reloadCount();
    auto users = students(3);
    grid->setUsers(users);
    EXPECT_EQ(grid->arrangedObjects().size(), 3u);
    EXPECT_TRUE(grid->appliedBatches().empty());
    EXPECT_GT(grid->reloadCount(), reloadsAtStart);
    EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 3);

    const int reloads = grid->reloadCount();
    grid->setUsers(users);  // the very same array
    EXPECT_EQ(grid->reloadCount(), reloads);

    // Sorted by given name: Ada, Ben, Cleo; add Abe (first), drop Ben.
    LYUserArray next{(*users)[0], (*users)[2], student("Abe", "Zorn")};
    grid->setUsers(std::make_shared<const LYUserArray>(next));
    ASSERT_EQ(grid->appliedBatches().size(), 1u);
    const auto& batch = grid->appliedBatches()[0];
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0].changeType, 2u);
    EXPECT_EQ(batch[0].oldIndex, 1u);
    EXPECT_EQ(batch[1].changeType, 1u);
    EXPECT_EQ(batch[1].newIndex, 0u);
    EXPECT_EQ(grid->arrangedObjects()[0]->givenName(), "Abe");
    EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 3);
    ui.advanceBy(0.5);
}

TEST_F(UserGrids, AChangeOfAnUnknownTypeIsSkipped) {
    auto grid = DVYUserGridViewController::make();
    show(grid);
    grid->setUsers(students(2));
    auto& controller = grid->collectionController();
    grid->controllerWillChangeContent(controller);
    grid->controllerWillChangeObject(controller, (*grid->students())[0], 0, QNDCollectionChangeType(7), 1);
    grid->controllerDidChangeContent(controller);
    ASSERT_EQ(grid->appliedBatches().size(), 1u);
    EXPECT_TRUE(grid->appliedBatches()[0].empty());
    EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), 2);
}

TEST_F(UserGrids, CellChoosesTheNameThatFits) {
    struct Case {
        std::string locale;
        bool english;
        std::optional<std::int64_t> classID;
        std::string similarityKey;  // "" none
        double width;
        std::string given, family, expected;
    };
    const Case cases[] = {
        // Outside English naming the display name wins when it fits.
        {"fr_FR", false, 5, "", 200, "Ada", "Lovelace", "Ada Lovelace"},
        // Similarity 2 in the class: the given name alone.
        {"en_US", true, 5, "5", 200, "Ada", "Lovelace", "Ada"},
        // Other similarity: the short name.
        {"en_US", true, 5, "", 200, "Ada", "Lovelace", "Ada"},
        // A cell outside any class looks its similarity up under -100.
        {"en-GB", true, std::nullopt, "-100", 200, "Alexandria", "Lovelace", "Alexandria"},
        // A given name too wide falls through to the reduced-font short name, then the display name.
        {"en_US", true, 5, "5", 60, "Bartholomew", "Li", "Bartholomew Li"},
        // Neither given nor family name: the display name everywhere.
        {"en_US", true, 5, "5", 200, "", "", "Teacher's Pet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + " " + c.given + " " + std::to_string(c.width));
        DVYUserGridViewCell::setLocaleIdentifierForTesting(c.locale);
        auto user = student(c.given, c.family);
        if (c.given.empty()) user->setDisplayName("Teacher's Pet");
        if (!c.similarityKey.empty()) user->setNamingSimilarityInfoByClassID(vorn::Dictionary{{c.similarityKey, vorn::Dictionary{{"similarity", 2}}}});
        DVYUserGridViewCell cell;
        cell.setFrame(Rect(0, 0, c.width, c.width + 30));
        cell.setClassID(c.classID);
        cell.setEnableEnglishLocaleNaming(c.english);
        cell.setUserInfo(user);
        cell.layoutSubviews();
        EXPECT_EQ(cell.nameLabel().text(), c.expected);
    }
}

TEST_F(UserGrids, ClassGridTapOnAnUnknownUserAtTheLimitShowsTheAlert) {
    auto grid = DVYClassUserGridViewController::make();
    grid->setUserExists([](const std::string&) { return false; });
    auto window = show(grid);
    grid->setUsers(students(6));
    ui.advanceBy(0.5);
    newUserAllowed = false;
    grid->collectionView()->tapItem({0, 0});
    ui.advanceBy(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<AlertController>(grid->presentedViewController()));
    EXPECT_FALSE(grid->progressView());
    drawAvatars(*window);
    ui.snapshot(*window, "user-limit-alert");
}

TEST_F(UserGrids, OnInternalBuildsALongPressOpensTheUserInfoPaneAndStartsNoLogin) {
    for (bool internal : {false, true}) {
        SCOPED_TRACE(internal ? "internal build" : "customer build");
        setInternalBuild(internal);
        auto grid = DVYClassUserGridViewController::make();
        auto window = show(grid);
        installPopUps();
        grid->setUsers(students(3));
        ui.advanceBy(0.5);
        EXPECT_EQ(bool(grid->longPressRecognizer()), internal);
        auto cell = std::dynamic_pointer_cast<DVYUserGridViewCell>(grid->collectionView()->cellForItem({0, 1}));
        ASSERT_TRUE(cell);
        longPress(*cell);
        auto pane = std::dynamic_pointer_cast<DVYUserInfoViewController>(navigation->presentedViewController());
        EXPECT_EQ(bool(pane), internal);
        if (!pane) continue;
        EXPECT_EQ(pane->user(), cell->userInfo());
        EXPECT_FALSE(grid->progressView()) << "a held press that opened the pane starts no login";
        drawAvatars(*window);
        ui.snapshot(*window, "ClassUserGridViewController-user-info");
        ASSERT_TRUE(ui.tap("OK"));
        ui.advanceBy(0.5);
        // A short tap still selects: at the user limit it shows the alert.
        grid->setUserExists([](const std::string&) { return false; });
        newUserAllowed = false;
        QTest::mouseClick(cell->widget(), Qt::LeftButton, {}, QPoint(30, 30));
        ui.advanceBy(0.5);
        EXPECT_TRUE(std::dynamic_pointer_cast<AlertController>(grid->presentedViewController()));
    }
}

TEST_F(UserGrids, SnapshotsOfClassAndRecentGrids) {
    for (std::size_t n : {1, 6, 11, 13}) {
        auto grid = DVYClassUserGridViewController::make();
        grid->setHeaderTitle("Biology");
        grid->setFooterButtonTitle("Classes");
        auto window = show(grid);
        grid->setUsers(students(n));
        ui.advanceBy(0.5);
        EXPECT_EQ(grid->collectionView()->numberOfItemsInSection(0), int(n));
        drawAvatars(*window);
        EXPECT_FALSE(ui.snapshot(*window, "ClassUserGridViewController-" + std::to_string(n)).empty());
    }
    auto recent = DVYRecentUserGridViewController::make();
    recent->setHeaderTitle("Recent");
    auto window = show(recent);
    recent->setUsers(students(4));
    ui.advanceBy(0.5);
    drawAvatars(*window);
    EXPECT_FALSE(ui.snapshot(*window, "RecentUserGridViewController-4").empty());
}
