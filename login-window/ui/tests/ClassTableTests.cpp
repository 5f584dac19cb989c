// The class roster table and its rows: sections and rows per flow, group and
// class order, the recent-users section's refresh, section headers in both
// directions, class pictures, the edge fading, and PNGs.
#include "DVYClassTableViewCell.h"
#include "DVYClassTableViewController.h"
#include "DVYContactCache.h"
#include "DVYClassUserGridViewController.h"
#include "DoorveyGridTestSupport.h"
#include "DVYNavigationController.h"
#include "DVYRosterhub.h"
#include "DVYSetupController.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserGridViewCell.h"
#include "DVYUserInfoViewController.h"
#include "DVYUIStyle.h"
#include "DVYUserTableViewCell.h"
#include "UI/Application.h"
#include "UI/ImageView.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "UI/Snapshot.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn::ui;

namespace {

std::shared_ptr<LYUser> person(const std::string& given, const std::string& family) {
    auto user = LYUser::make();
    user->setGivenName(given);
    user->setFamilyName(family);
    user->setDisplayName(given + " " + family);
    user->setUsername(given + "." + family);
    return user;
}

std::shared_ptr<const LYClass> course(const std::string& name, const std::string& id, LYUserArray instructors = {}) {
    return std::make_shared<const LYClass>(LYUserArray{person("Ada", "Lovelace"), person("Ben", "Okafor")}, std::move(instructors), name, id);
}

// The stack choice's answers the table asks for.
class TableSetup final : public DVYSetupController {
public:
    bool studentsWithNoClasses = false;
    LYUserArray recent;
    std::int64_t askedCount = 0;
    DVYScreenStack viewControllerStack() override { return {}; }
    DVYScreenStack viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>&, const std::shared_ptr<const LYClass>&) override { return {}; }
    std::optional<DVYAlert> alertForPossibleLogoutError() override { return std::nullopt; }
    DVYAlert alertForUserLimitReached() override { return {"Limit", "No more users"}; }
    void addRecentUsersViewController(const DVYScreen&) override {}
    void removeRecentUsersViewController(const DVYScreen&) override {}
    void updateRecentUsersViewControllersIfNeeded() override {}
    bool haveStudentsWithNoClasses() override { return studentsWithNoClasses; }
    LYUserArray mostRecentLoggedInUsersWithCount(std::int64_t count) override {
        askedCount = count;
        LYUserArray out = recent;
        if (out.size() > std::size_t(count)) out.resize(std::size_t(count));
        return out;
    }
    std::string classFooterButtonTitle() override { return "Classes"; }
};

vorn::Dictionary studentsOnlyRoster() {
    vorn::Array users{vorn::Dictionary{{kOVKEDUUserIdentifierKey, "s1"}, {kOVKEDUUserQuorvinIDKey, "ada"}, {kOVKEDUUserNameKey, "Ada Lovelace"},
                                       {kOVKEDUUserGivenNameKey, "Ada"}, {kOVKEDUUserFamilyNameKey, "Lovelace"}},
                      vorn::Dictionary{{kOVKEDUUserIdentifierKey, "s2"}, {kOVKEDUUserQuorvinIDKey, "ben"}, {kOVKEDUUserNameKey, "Ben Okafor"},
                                       {kOVKEDUUserGivenNameKey, "Ben"}, {kOVKEDUUserFamilyNameKey, "Okafor"}}};
    return vorn::Dictionary{{kOVKEDUUsersKey, users}, {kOVKEDUGroupsKey, vorn::Array{}}, {"LYSchoolNameKey", "Hill School"}};
}

vorn::Dictionary rosterWithStudents() {
    vorn::Dictionary roster = studentsOnlyRoster();
    roster.set(kOVKEDUGroupsKey, vorn::Array{vorn::Dictionary{
        {kOVKEDUGroupBeaconIDKey, 1}, {kOVKEDUGroupNameKey, "Biology"}, {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{"s1", "s2"}}}});
    return roster;
}

class ClassTable : public DoorveyGridScreenTest {
protected:
    TableSetup setup;
    void SetUp() override { start(setup); }
    std::shared_ptr<DVYClassTableViewController> show(std::optional<DVYClassGroupDictionary> groups) {
        auto table = DVYClassTableViewController::make();
        table->setClassProviderWithGroupDictionary(std::move(groups));
        showStack({std::make_shared<DVYClassTableViewController>(), table});
        return table;
    }
    static std::vector<std::pair<std::string, int>> sections(DVYClassTableViewController& table) {
        std::vector<std::pair<std::string, int>> out;
        auto& view = *table.tableView();
        for (int s = 0; s < table.numberOfSections(view); ++s) out.emplace_back(table.titleForHeaderInSection(view, s), table.numberOfRowsInSection(view, s));
        return out;
    }
};

}  // namespace

TEST_F(ClassTable, SectionsAndRowsPerFlow) {
    const LYUserArray recents{person("Zoe", "Adams"), person("Carl", "Berg")};
    const std::map<std::string, LYClassArray> groups{{"Science", {course("Biology", "1"), course("Chemistry", "2")}},
                                                     {"arts", {course("Art", "3")}}};
    const std::map<std::string, LYClassArray> oneClass{{"Science", {course("Biology", "1")}}};
    struct Case {
        int flow;
        std::map<std::string, LYClassArray> groups;
        bool recent, studentsOnly;
        std::vector<std::pair<std::string, int>> expected;
    };
    const Case cases[] = {
        {2, groups, false, false, {{"arts", 1}, {"Science", 2}}},
        {3, groups, true, false, {{"Recent Users", 2}, {"arts", 1}, {"Science", 2}}},
        {4, oneClass, false, false, {{"Science", 1}}},
        {5, oneClass, true, false, {{"Recent Users", 2}, {"Science", 1}}},
        {6, {}, false, true, {{"All Classes", 1}}},
        {7, {}, true, true, {{"Recent Users", 2}, {"All Classes", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flow " + std::to_string(c.flow));
        setup.recent = c.recent ? recents : LYUserArray{};
        setup.studentsWithNoClasses = c.studentsOnly;
        DVYRosterhub::sharedInstance().setClassConfiguration(c.studentsOnly ? LYClassConfiguration::make(studentsOnlyRoster()) : nullptr);
        auto table = show(c.groups.empty() ? std::nullopt : std::optional(DVYClassTableViewController::groupDictionaryFromClassGroups(c.groups)));
        EXPECT_EQ(sections(*table), c.expected);
        EXPECT_EQ(table->haveRecentUsersSection(), c.recent);
        EXPECT_EQ(setup.askedCount, 8);
        drawAvatars(*window);
        ui.snapshot(*window, "ClassTableViewController-flow" + std::to_string(c.flow));
    }
}

TEST_F(ClassTable, AllStudentsClassOpensAGridWithEnglishNaming) {
    setup.studentsWithNoClasses = true;
    DVYRosterhub::sharedInstance().setClassConfiguration(LYClassConfiguration::make(studentsOnlyRoster()));
    auto table = show(std::nullopt);
    auto cell = std::dynamic_pointer_cast<DVYClassTableViewCell>(table->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "All Students");
    table->tableView()->tapRow({0, 0});
    ui.advanceBy(0.6);
    auto grid = std::dynamic_pointer_cast<DVYClassUserGridViewController>(navigation->topViewController());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->classID(), kDVYAllStudentsClassID);
    EXPECT_TRUE(grid->enableEnglishLocaleNaming());
    EXPECT_EQ(grid->students()->size(), DVYRosterhub::sharedInstance().students().size());
    EXPECT_EQ(grid->headerTitle(), "All Students");
    EXPECT_EQ(grid->footerButtonTitle(), "Classes");
}

TEST_F(ClassTable, ClassesSortByLocalizedStandardNameAndRecentUsersByContactName) {
    const std::map<std::string, LYClassArray> groups{{"G", {course("Class 10", "1"), course("class 9", "2"), course("Algebra", "3")}}};
    LYUserArray recents;
    for (int i = 0; i < 20; ++i) recents.push_back(person(std::string(1, char('T' - (i % 20))) + "name", "X"));
    setup.recent = recents;
    auto table = show(DVYClassTableViewController::groupDictionaryFromClassGroups(groups));
    ASSERT_TRUE(table->recentUsers());
    ASSERT_EQ(table->recentUsers()->size(), 8u);  // the 8 most recent, of 20
    for (std::size_t i = 1; i < 8; ++i) EXPECT_LT((*table->recentUsers())[i - 1]->givenName(), (*table->recentUsers())[i]->givenName());
    auto& view = *table->tableView();
    std::vector<std::string> names;
    for (int r = 0; r < 3; ++r)
        names.push_back(std::dynamic_pointer_cast<DVYClassTableViewCell>(table->cellForRow(view, {1, r}))->classInfo()->className());
    EXPECT_EQ(names, (std::vector<std::string>{"Algebra", "class 9", "Class 10"}));
    drawAvatars(*window);
    ui.snapshot(*window, "ClassTableViewController-recent-users");
}

TEST_F(ClassTable, RecentUsersRefreshInsertsReloadsDeletesOrPops) {
    const std::map<std::string, LYClassArray> groups{{"Science", {course("Biology", "1")}}};
    auto table = show(DVYClassTableViewController::groupDictionaryFromClassGroups(groups));
    EXPECT_FALSE(table->haveRecentUsersSection());
    auto biology = table->tableView()->cellForRow({0, 0});
    setup.recent = {person("Ada", "Lovelace")};
    table->update();
    EXPECT_EQ(table->lastRecentUsersChange(), "insert");
    // The section fades in while the class rows slide down as the same cells.
    EXPECT_EQ(table->tableView()->cellForRow({1, 0}), biology);
    ui.advanceBy(0.15);
    auto ada = table->tableView()->cellForRow({0, 0});
    ASSERT_TRUE(ada);
    EXPECT_LT(ada->presentationAlpha(), 0.9);
    drawAvatars(*window);
    ui.snapshot(*window, "ClassTableViewController-recent-section-fading-in");
    ui.advanceBy(0.3);
    EXPECT_EQ(ada->presentationAlpha(), 1);
    EXPECT_EQ(sections(*table).front(), (std::pair<std::string, int>{"Recent Users", 1}));
    setup.recent.push_back(person("Ben", "Okafor"));
    table->update();
    EXPECT_EQ(table->lastRecentUsersChange(), "reload");
    EXPECT_EQ(sections(*table).front().second, 2);

    // Students left in the class model: the section goes.
    DVYRosterhub::sharedInstance().setClassConfiguration(LYClassConfiguration::make(rosterWithStudents()));
    setup.recent.clear();
    table->update();
    EXPECT_EQ(table->lastRecentUsersChange(), "delete");
    EXPECT_EQ(sections(*table), (std::vector<std::pair<std::string, int>>{{"Science", 1}}));

    // No students: the screen leaves the stack with its last recent user.
    DVYRosterhub::sharedInstance().setClassConfiguration(nullptr);
    setup.recent = {person("Ada", "Lovelace")};
    table->update();
    setup.recent.clear();
    table->update();
    EXPECT_EQ(table->lastRecentUsersChange(), "pop");
    ui.advanceBy(0.6);
    EXPECT_NE(navigation->topViewController(), table);
}

TEST_F(ClassTable, AGroupDictionaryWithoutClassesHasNoHeaderOrFooter) {
    const std::map<std::string, LYClassArray> groups{{"Empty", {}}, {"Science", {course("Biology", "1")}}};
    auto table = show(DVYClassTableViewController::groupDictionaryFromClassGroups(groups));
    auto& view = *table->tableView();
    EXPECT_EQ(table->heightForHeaderInSection(view, 0), 0);
    EXPECT_EQ(table->heightForFooterInSection(view, 0), 0);
    EXPECT_FALSE(table->viewForHeaderInSection(view, 0));
    EXPECT_GT(table->heightForHeaderInSection(view, 1), 0);
    EXPECT_EQ(table->heightForFooterInSection(view, 1), 10);
}

TEST(ClassTableGeometry, SectionHeaderLabelInBothDirectionsAndFadingWithoutHeight) {
    auto [band, ltr] = DVYClassTableViewController::sectionHeaderFrames(538, 22, 100, false);
    EXPECT_EQ(band, Rect(15, 0, 508, 22));
    EXPECT_EQ(ltr.origin.x - band.origin.x, 15);
    auto [band2, rtl] = DVYClassTableViewController::sectionHeaderFrames(538, 22, 100, true);
    EXPECT_EQ(band2.maxX() - rtl.maxX(), 30);

    EXPECT_DOUBLE_EQ(DVYClassTableViewController::fadingAlpha(10, 59), 1 - 1.4 * 10 / 59);
    EXPECT_EQ(DVYClassTableViewController::fadingAlpha(10, 0), 1);   // no division by a zero height
    EXPECT_EQ(DVYClassTableViewController::fadingAlpha(10, -1), 1);
}

TEST_F(ClassTable, ClassPicturesByInstructors) {
    struct Case {
        std::string name;
        LYUserArray instructors;
        std::vector<std::string> keys;
        std::vector<std::string> avatar;  // what the avatar draws, in order
    };
    auto ida = person("Ida", "Wells"), tom = person("Tom", "Hart");
    ida->setIdentifier("i1");
    tom->setIdentifier("i2");
    const Case cases[] = {
        {"none", {}, {"group_image_key", "instructor1_key"}, {"group", "silhouette"}},
        {"one", {ida}, {"group_image_key", "instructor1_key"}, {"group", "ida"}},
        {"two", {ida, tom}, {"instructor1_key", "instructor2_key"}, {"ida", "tom"}},
        {"missing first", {nullptr, tom}, {"group_image_key", "instructor1_key"}, {"group", "silhouette"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVYClassTableViewCell cell;
        auto cls = std::make_shared<const LYClass>(LYUserArray{}, c.instructors, "Biology", "1");
        cell.setClassInfo(cls);
        std::vector<std::string> keys;
        for (const auto& [key, contact] : cell.contactByIdentifier()) keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
        auto& cache = DVYContactCache::sharedInstance();
        std::vector<std::string> shown;
        for (const auto& contact : cell.avatarView().contacts()) {
            if (contact == cache.contactWithGroupImage()) shown.push_back("group");
            else if (contact == cache.contactForUser(*ida, true)) shown.push_back("ida");
            else if (contact == cache.contactForUser(*tom, true)) shown.push_back("tom");
            else shown.push_back("silhouette");
        }
        EXPECT_EQ(shown, c.avatar);
        const int updates = cell.pictureUpdates();
        cell.setClassInfo(cls);  // the same object: nothing rebuilt
        EXPECT_EQ(cell.pictureUpdates(), updates);
    }
    DVYClassTableViewCell unnamed;
    unnamed.setClassInfo(std::make_shared<const LYClass>(LYUserArray{}, LYUserArray{}, "", "9"));
    EXPECT_EQ(unnamed.textLabel()->text(), "Unnamed Class");
}

TEST_F(ClassTable, RecentUserRowFallsBackToTheAbbreviatedNameOnlyWhenNothingLongerFits) {
    DVYUserTableViewCell cell;
    cell.setFrame(Rect(0, 0, 600, 60));
    cell.setUserInfo(person("Maximiliana", "Oppenheimer-Rasmussen"));
    cell.layoutSubviews();
    EXPECT_EQ(cell.textLabel()->text(), "Maximiliana Oppenheimer-Rasmussen");
    cell.setFrame(Rect(0, 0, 260, 60));
    cell.layoutSubviews();
    EXPECT_NE(cell.textLabel()->text(), "Maximiliana Oppenheimer-Rasmussen");
    EXPECT_LE(measureText(cell.textLabel()->text(), cell.textLabel()->font(), 1e6, 1).width, cell.textLabel()->frame().size.width);
}

namespace {

vorn::Data photoPNG(double red) {
    vorn::ui::ImageContext context({64, 64});
    context.fill(vorn::ui::Color::rgb(red, 0.5, 0.3), context.bounds());
    return context.makeImage().pngData();
}

// What an avatar shows now: its rendering's cache key.
std::int64_t shownImage(DVYUserAvatarView& avatar) {
    auto* drawn = dynamic_cast<DVYUserAvatarViewWithPQMonogrammer*>(&avatar);
    return drawn && drawn->imageView()->image() ? drawn->imageView()->image()->qimage().cacheKey() : 0;
}

}  // namespace

// A grid cell, a recent-user row and a class row each redraw when a photo of
// one of their contacts arrives, and stop watching a contact they no longer show.
TEST_F(ClassTable, CellsAndRowsRedrawWhenAPhotoArrivesAndForgetReplacedContacts) {
    auto teacher = person("Tess", "Hale");
    teacher->setIdentifier("t1");
    auto gridCell = std::make_shared<DVYUserGridViewCell>();
    gridCell->setFrame(Rect(0, 0, 120, 150));
    auto row = std::make_shared<DVYUserTableViewCell>();
    row->setFrame(Rect(0, 0, 500, 60));
    auto classRow = std::make_shared<DVYClassTableViewCell>();
    classRow->setFrame(Rect(0, 0, 500, 60));
    classRow->setClassInfo(course("Biology", "1", {teacher}));
    auto teacherContact = DVYContactCache::sharedInstance().contactForUser(*teacher, true);

    auto first = vorn::contacts::Contact::make(), second = vorn::contacts::Contact::make();
    first->setGivenName("Ada");
    second->setGivenName("Ben");
    gridCell->setUserInfo(person("Ada", "Lovelace"));
    gridCell->setContact(first);
    row->setUserInfo(person("Ada", "Lovelace"));
    row->setContact(first);
    for (View* v : std::initializer_list<View*>{gridCell.get(), row.get(), classRow.get()}) v->layoutSubviews();
    auto drawAll = [&] {
        drawAvatars(*gridCell);
        drawAvatars(*row);
        drawAvatars(*classRow);
    };
    drawAll();
    const std::int64_t gridBefore = shownImage(gridCell->avatarView()), rowBefore = shownImage(row->avatarView()),
                       classBefore = shownImage(classRow->avatarView());
    ASSERT_NE(gridBefore, 0);
    ASSERT_NE(rowBefore, 0);
    ASSERT_NE(classBefore, 0);

    first->setImageData(photoPNG(0.9));
    teacherContact->setImageData(photoPNG(0.2));
    drawAll();
    EXPECT_NE(shownImage(gridCell->avatarView()), gridBefore) << "the grid cell shows the photo";
    EXPECT_NE(shownImage(row->avatarView()), rowBefore) << "the recent-user row shows the photo";
    EXPECT_NE(shownImage(classRow->avatarView()), classBefore) << "the class row shows the instructor's photo";
    auto sheet = std::make_shared<View>(Rect(0, 0, 500, 290));
    sheet->setBackgroundColor(Color::rgb(0.80, 0.86, 0.92));
    gridCell->setFrame(Rect(190, 10, 120, 150));
    row->setFrame(Rect(0, 170, 500, 60));
    classRow->setFrame(Rect(0, 230, 500, 60));
    for (const auto& v : std::vector<std::shared_ptr<View>>{gridCell, row, classRow}) sheet->addSubview(v);
    ui.snapshot(*sheet, "cells-after-the-photos-arrived");

    // Reused for another user: the first contact's later photos change nothing.
    gridCell->setContact(second);
    row->setContact(second);
    drawAll();
    const std::int64_t gridNow = shownImage(gridCell->avatarView()), rowNow = shownImage(row->avatarView());
    first->setImageData(photoPNG(0.1));
    drawAll();
    EXPECT_EQ(shownImage(gridCell->avatarView()), gridNow);
    EXPECT_EQ(shownImage(row->avatarView()), rowNow);
}

// On internal builds a held recent-user row opens its user's info pane; a held
// class row does nothing, and a short tap on it still opens its grid. The
// privacy footer stands under the table.
TEST_F(ClassTable, OnInternalBuildsALongPressOnARecentUserOpensTheUserInfoPane) {
    setInternalBuild(true);
    setup.recent = {person("Zoe", "Adams")};
    auto table = show(DVYClassTableViewController::groupDictionaryFromClassGroups({{"Science", {course("Biology", "1")}}}));
    installPopUps();
    ASSERT_TRUE(table->longPressRecognizer());
    ASSERT_TRUE(table->privacyView());
    EXPECT_EQ(table->privacyView()->superview(), table->view());
    EXPECT_GT(table->privacyView()->frame().y(), table->tableView()->frame().maxY()) << "under the table";

    auto classRow = table->tableView()->cellForRow({1, 0});
    ASSERT_TRUE(classRow);
    longPress(*classRow);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(navigation->topViewController(), table) << "a held class row opens no grid";

    auto recentRow = table->tableView()->cellForRow({0, 0});
    ASSERT_TRUE(recentRow);
    longPress(*recentRow);
    auto pane = std::dynamic_pointer_cast<DVYUserInfoViewController>(navigation->presentedViewController());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->user()->givenName(), "Zoe");
    ASSERT_TRUE(ui.tap("OK"));
    ui.advanceBy(0.5);

    QTest::mouseClick(classRow->widget(), Qt::LeftButton, {}, QPoint(100, 30));
    ui.advanceBy(0.6);
    EXPECT_TRUE(std::dynamic_pointer_cast<DVYClassUserGridViewController>(navigation->topViewController()));
}

// In both reading directions every row keeps its name in a label of some
// width, and its avatar inside the row and clear of the label; right to left
// the avatar is at the right end and the accessory at the left.
TEST_F(ClassTable, RowsKeepTheirNamesAndPicturesInBothDirections) {
    setup.recent = {person("Zoe", "Adams")};
    struct Restore {
        ~Restore() {
            ::unsetenv("VORN_LANGUAGES");
            Application::shared().setLayoutDirection(LayoutDirection::LeftToRight);
        }
    } restore;
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "rtl" : "ltr");
        if (rtl) ::setenv("VORN_LANGUAGES", "ar", 1);
        Application::shared().setLayoutDirection(rtl ? LayoutDirection::RightToLeft : LayoutDirection::LeftToRight);
        auto table = show(DVYClassTableViewController::groupDictionaryFromClassGroups(
            {{"Science", {course("Biology", "1", {person("Ida", "Wells")}), course("Chemistry", "2")}}}));
        ui.advanceBy(0.5);
        const std::pair<IndexPath, std::string> rows[] = {{{0, 0}, "Zoe Adams"}, {{1, 0}, "Biology"}, {{1, 1}, "Chemistry"}};
        for (const auto& [path, name] : rows) {
            SCOPED_TRACE(name);
            auto cell = table->tableView()->cellForRow(path);
            ASSERT_TRUE(cell);
            cell->layoutIfNeeded();
            View* avatar = nullptr;
            if (auto row = std::dynamic_pointer_cast<DVYClassTableViewCell>(cell)) avatar = &row->avatarView();
            if (auto row = std::dynamic_pointer_cast<DVYUserTableViewCell>(cell)) avatar = &row->avatarView();
            ASSERT_TRUE(avatar);
            const Rect label = cell->textLabel()->convertRect(cell->textLabel()->bounds(), cell.get());
            const Rect picture = avatar->convertRect(avatar->bounds(), cell.get());
            const Rect content = cell->contentView()->frame();
            EXPECT_EQ(cell->textLabel()->text(), name);
            EXPECT_GT(label.width(), 100);
            EXPECT_GE(picture.minX(), content.minX()) << "the picture inside the row's content";
            EXPECT_LE(picture.maxX(), content.maxX());
            EXPECT_EQ(picture.size, (Size{45, 45}));
            if (rtl) {
                EXPECT_LE(label.maxX(), picture.minX()) << "the name left of the picture";
                EXPECT_LT(cell->accessoryView()->frame().maxX(), picture.minX());
            } else {
                EXPECT_GE(label.minX(), picture.maxX()) << "the name right of the picture";
            }
        }
        ui.snapshot(*window, rtl ? "ClassTableViewController-flow3-rtl" : "ClassTableViewController-flow3-ltr");
    }
}

TEST_F(ClassTable, ClassRowsShowTheWindowsOwnChevronInTheStylesColour) {
    auto table = show(DVYClassTableViewController::groupDictionaryFromClassGroups({{"Science", {course("Biology", "1")}}}));
    auto row = std::dynamic_pointer_cast<DVYClassTableViewCell>(table->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessoryType(), TableViewCellAccessoryType::None);
    auto chevron = std::dynamic_pointer_cast<ImageView>(row->accessoryView());
    ASSERT_TRUE(chevron);
    EXPECT_EQ(chevron->frame().size, (Size{15, 15}));
    EXPECT_EQ(chevron->contentMode(), ContentMode::ScaleAspectFit);
    ASSERT_TRUE(chevron->image());
    const QImage pixels = chevron->image()->qimage();
    const auto want = DVYUIColor(DVYStyle::sharedStyle().chevronColor()).resolved(UserInterfaceStyle::Light);
    bool tinted = false;
    for (int y = 0; y < pixels.height() && !tinted; ++y)
        for (int x = 0; x < pixels.width() && !tinted; ++x) {
            const QColor c = pixels.pixelColor(x, y);
            tinted = c.alpha() > 0 && std::abs(c.redF() - want.r) < 0.02 && std::abs(c.greenF() - want.g) < 0.02 && std::abs(c.blueF() - want.b) < 0.02;
        }
    EXPECT_TRUE(tinted) << "drawn in the style's chevron colour";

    // It points to the trailing edge: right to left it draws mirrored.
    struct Restore {
        ~Restore() { Application::shared().setLayoutDirection(LayoutDirection::LeftToRight); }
    } restore;
    EXPECT_TRUE(chevron->image()->isDirectional());
    const QImage ltr = Snapshot::render(*chevron);
    Application::shared().setLayoutDirection(LayoutDirection::RightToLeft);
    const QImage rtl = Snapshot::render(*chevron);
    const QImage flipped = ltr.mirrored(true, false);
    ASSERT_EQ(rtl.size(), flipped.size());
    // Alpha differences against the left-to-right pixels mirrored, and against them as drawn.
    int peak = 0, largest = 0, unlike = 0;
    for (int y = 0; y < rtl.height(); ++y)
        for (int x = 0; x < rtl.width(); ++x) {
            peak = std::max(peak, ltr.pixelColor(x, y).alpha());
            largest = std::max(largest, std::abs(rtl.pixelColor(x, y).alpha() - flipped.pixelColor(x, y).alpha()));
            unlike = std::max(unlike, std::abs(rtl.pixelColor(x, y).alpha() - ltr.pixelColor(x, y).alpha()));
        }
    EXPECT_LE(largest, peak / 5) << "the left-to-right pixels mirrored, up to the smoothing";
    EXPECT_GT(unlike, peak * 3 / 4) << "not the left-to-right pixels";
}
