// The settings list: rows become grouped sections, link rows push their
// detail class with the row and the parent, button rows call their action,
// radio groups mark the tapped row, disabled rows take no tap.
#include "Settings/SHClassRegistry.h"
#include "Settings/SHListController.h"
#include "Settings/SHTableCell.h"
#include "UI/NavigationController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

class TestDetailPane : public SHListController {};
SH_REGISTER_CONTROLLER_CLASS(TestDetailPane)

class TestHeader : public View, public SHHeaderFooterView {
public:
    explicit TestHeader(const std::shared_ptr<SHSpecifier>& group) : name(group->name()) {}
    double preferredHeightForWidth(double) override { return 61; }
    std::string name;
};
SH_REGISTER_HEADER_FOOTER_CLASS(TestHeader)

class BadgeCell : public SHTableCell {
public:
    BadgeCell(TableViewCellStyle, std::string reuse, std::shared_ptr<SHSpecifier> s)
        : SHTableCell(TableViewCellStyle::Value1, std::move(reuse), std::move(s)) {}
};
SH_REGISTER_CELL_CLASS(BadgeCell)

class TestPane : public SHListController {
public:
    std::vector<std::shared_ptr<SHSpecifier>> specifiers() override {
        if (hasCachedSpecifiers()) return cachedSpecifiers();
        ++builds;
        std::weak_ptr<void> self = shared_from_this();
        auto classes = SHSpecifier::groupSpecifierWithName("Classes");
        classes->setProperty(vorn::Value("GROUP FOOTER"), SHFooterTextGroupKey);
        auto course = SHSpecifier::preferenceSpecifierNamed("Biology", self, nullptr, nullptr, "TestDetailPane", SHLinkCell, nullptr);
        course->setProperty(vorn::Value("BadgeCell"), SHCellClassKey);
        course->setIdentifier("course-1");
        auto join = SHSpecifier::preferenceSpecifierNamed("Join Classes", self, nullptr,
                                                          [this](SHSpecifier&) { return vorn::Value(value); },
                                                          "TestDetailPane", SHLinkListCell, nullptr);
        auto none = SHSpecifier::preferenceSpecifierNamed("No Classes", self, nullptr, nullptr, "", SHListItemCell, nullptr);
        none->setProperty(vorn::Value(false), SHEnabledKey);
        auto add = SHSpecifier::preferenceSpecifierNamed("Add Chemistry", self, nullptr, nullptr, "", SHButtonCell, nullptr);
        add->setButtonAction([this](SHSpecifier& s) { pressed.push_back(s.name()); });
        auto lost = SHSpecifier::preferenceSpecifierNamed("Lost Pane", self, nullptr, nullptr, "NoSuchPane", SHLinkCell, nullptr);
        auto radio = SHSpecifier::groupSpecifierWithName("Choice");
        radio->setProperty(vorn::Value(true), SHIsRadioGroupKey);
        radio->setProperty(vorn::Value("TestHeader"), SHHeaderCellClassGroupKey);
        auto always = SHSpecifier::preferenceSpecifierNamed("Always", {}, nullptr, nullptr, "", SHListItemCell, nullptr);
        auto never = SHSpecifier::preferenceSpecifierNamed("Never", {}, nullptr, nullptr, "", SHListItemCell, nullptr);
        radio->setCheckedSpecifier(always);
        std::vector<std::shared_ptr<SHSpecifier>> rows{classes, course, join, none, add, lost, radio, always, never};
        setCachedSpecifiers(rows);
        return rows;
    }
    std::string value = "Automatically";
    std::vector<std::string> pressed;
    int builds = 0;
};

struct SHListControllerTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<TestPane> pane = std::make_shared<TestPane>();
    std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(pane);
    void SetUp() override { ui.show(nav); }
    SHTableCell* cell(int section, int row) { return dynamic_cast<SHTableCell*>(pane->table()->cellForRow({section, row}).get()); }
};

TEST_F(SHListControllerTest, GroupsBecomeSectionsWithTheirTextsCellsAndHeaderViews) {
    auto& table = *pane->table();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 5);
    EXPECT_EQ(pane->indexForIndexPath({1, 1}), 8);
    EXPECT_EQ(pane->indexPathForIndex(2), (IndexPath{0, 1}));
    EXPECT_TRUE(dynamic_cast<BadgeCell*>(cell(0, 0)));
    EXPECT_EQ(cell(0, 0)->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cell(0, 1)->detailTextLabel()->text(), "Automatically");  // the getter's value
    EXPECT_FALSE(cell(0, 2)->isCellEnabled());
    auto header = std::dynamic_pointer_cast<TestHeader>(table.headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->name, "Choice");
    EXPECT_EQ(header->frame().height(), 61);
    EXPECT_TRUE(ui.tap("GROUP FOOTER"));  // shown, as text
    EXPECT_EQ(cell(1, 0)->accessoryType(), TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(cell(1, 1)->accessoryType(), TableViewCellAccessoryType::None);
}

TEST_F(SHListControllerTest, LinkRowsPushTheirDetailClassWithRowAndParent) {
    ASSERT_TRUE(ui.tap("Join Classes"));
    ui.advanceBy(0.35);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto detail = std::dynamic_pointer_cast<TestDetailPane>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->specifier()->name(), "Join Classes");
    EXPECT_EQ(detail->parentController(), pane);
    pane->value = "Manually";
    nav->popViewController(false);
    EXPECT_EQ(cell(0, 1)->detailTextLabel()->text(), "Manually");  // values are read again on return
    ASSERT_TRUE(ui.tap("Lost Pane"));  // an unknown class: logged, nothing pushed
    ui.advanceBy(0.35);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(SHListControllerTest, ButtonRowsCallTheirActionAndDisabledRowsTakeNoTap) {
    ASSERT_TRUE(ui.tap("Add Chemistry"));
    EXPECT_EQ(pane->pressed, std::vector<std::string>{"Add Chemistry"});
    ASSERT_TRUE(ui.tap("No Classes"));
    ui.advanceBy(0.35);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(pane->table()->indexPathForSelectedRow());
}

TEST_F(SHListControllerTest, RadioRowsBecomeTheCheckedRow) {
    ASSERT_TRUE(ui.tap("Never"));
    auto group = pane->specifierAtIndex(6);
    ASSERT_TRUE(group->checkedSpecifier());
    EXPECT_EQ(group->checkedSpecifier()->name(), "Never");
    EXPECT_EQ(cell(1, 0)->accessoryType(), TableViewCellAccessoryType::None);
    EXPECT_EQ(cell(1, 1)->accessoryType(), TableViewCellAccessoryType::Checkmark);
}

TEST_F(SHListControllerTest, ReloadSpecifiersBuildsTheRowsAgain) {
    EXPECT_EQ(pane->builds, 1);
    pane->reloadSpecifiers();
    EXPECT_EQ(pane->builds, 2);
    EXPECT_TRUE(pane->specifierForID("course-1"));
}

TEST(SHSpecifierTest, AGetterOfATargetThatIsGoneIsNotCalled) {
    auto target = std::make_shared<int>(0);
    int calls = 0;
    auto row = SHSpecifier::preferenceSpecifierNamed("Row", target, nullptr, [&](SHSpecifier&) {
        ++calls;
        return vorn::Value("x");
    }, "", SHLinkListCell, nullptr);
    EXPECT_TRUE(row->performGetter());
    target.reset();
    EXPECT_FALSE(row->performGetter());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(row->isEnabled());
    EXPECT_EQ(row->identifier(), "Row");
}

}  // namespace
