// Animated section changes of the table: the rows of kept sections slide to
// their new places as the same cells, changed sections fade in or out on the
// manual clock, and a data source that disagrees gets a full reload.
#include "UI/Animation.h"
#include "UI/TableView.h"
#include "UI/ViewController.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

// Sections of named rows; a test changes them and announces the change.
class SectionsSource : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::vector<std::string>> sections;
    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return int(sections[std::size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath ip) override {
        auto cell = table.dequeueReusableCell("Row", ip);
        cell->textLabel()->setText(sections[std::size_t(ip.section)][std::size_t(ip.row)]);
        return cell;
    }
    double heightForHeaderInSection(TableView&, int) override { return 20; }
    std::shared_ptr<View> viewForHeaderInSection(TableView&, int) override { return std::make_shared<View>(); }
};

struct TableSections : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<TableView> table = std::make_shared<TableView>(TableViewStyle::Plain, Rect(0, 0, 400, 600));
    std::shared_ptr<SectionsSource> source = std::make_shared<SectionsSource>();
    void SetUp() override {
        auto root = std::make_shared<ViewController>();
        ui.show(root);
        table->registerCellClass<TableViewCell>("Row");
        table->setDataSource(source);
        table->setTableDelegate(source);
        root->view()->addSubview(table);
        source->sections = {{"Biology", "Chemistry"}};
        table->reloadData();
    }
    std::string text(IndexPath ip) const {
        auto cell = table->cellForRow(ip);
        return cell ? cell->textLabel()->text() : std::string("-");
    }
};

}  // namespace

TEST_F(TableSections, AnInsertedSectionFadesInAndTheRowsBelowSlideAsTheSameCells) {
    auto biology = table->cellForRow({0, 0});
    ASSERT_TRUE(biology);
    const double before = biology->frame().y();  // 20: under the header
    source->sections.insert(source->sections.begin(), {"Ada", "Ben"});
    table->beginUpdates();
    table->insertSections({0}, TableViewRowAnimation::Fade);
    table->endUpdates();
    EXPECT_EQ(table->cellForRow({1, 0}), biology) << "the kept row is the same cell, renumbered";
    EXPECT_EQ(text({0, 1}), "Ben");
    ui.advanceBy(TableView::sectionAnimationDuration / 2);
    auto ada = table->cellForRow({0, 0});
    ASSERT_TRUE(ada);
    EXPECT_GT(ada->presentationAlpha(), 0.1);
    EXPECT_LT(ada->presentationAlpha(), 0.9) << "fading in";
    const double after = table->rectForRow({1, 0}).y();  // two rows and a header further down
    EXPECT_GT(biology->presentationFrame().y(), before);
    EXPECT_LT(biology->presentationFrame().y(), after) << "sliding";
    ui.advanceBy(TableView::sectionAnimationDuration);
    EXPECT_EQ(biology->frame().y(), after);
    EXPECT_EQ(ada->presentationAlpha(), 1);
    EXPECT_EQ(table->numberOfSections(), 2);
}

TEST_F(TableSections, ADeletedSectionFadesOutThenItsCellsWaitForReuse) {
    source->sections.insert(source->sections.begin(), {"Ada"});
    table->reloadData();
    auto ada = table->cellForRow({0, 0});
    auto biology = table->cellForRow({1, 0});
    source->sections.erase(source->sections.begin());
    table->deleteSections({0});  // alone: its own update, fading
    EXPECT_EQ(table->cellForRow({0, 0}), biology);
    EXPECT_FALSE(table->indexPathForCell(*ada));
    ui.advanceBy(TableView::sectionAnimationDuration / 2);
    EXPECT_EQ(ada->superview().get(), table.get()) << "still fading out";
    EXPECT_LT(ada->presentationAlpha(), 0.9);
    EXPECT_EQ(table->reuseQueueSize("Row"), 0u);
    ui.advanceBy(TableView::sectionAnimationDuration);
    EXPECT_FALSE(ada->superview());
    EXPECT_EQ(ada->alpha(), 1) << "ready for reuse";
    EXPECT_EQ(table->reuseQueueSize("Row"), 1u);
    EXPECT_EQ(biology->frame().y(), 20);
}

TEST_F(TableSections, AReloadedSectionTakesNewRowsAndAChangeWithoutAnimationIsAtOnce) {
    source->sections[0] = {"Art", "Biology", "Chemistry"};
    table->reloadSections({0}, TableViewRowAnimation::None);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(text({0, 2}), "Chemistry");
    EXPECT_EQ(Animator::runningAnimationCount(), 0u);
    std::size_t cells = 0;
    for (const auto& view : table->subviews()) cells += dynamic_cast<TableViewCell*>(view.get()) != nullptr;
    EXPECT_EQ(cells, 3u) << "the old rows left at once (or serve the new ones)";
}

TEST_F(TableSections, ADataSourceThatDisagreesWithTheChangesIsReloadedWhole) {
    struct Case {
        const char* name;
        std::function<void(TableView&)> announce;
    };
    const Case cases[] = {
        {"insert announced, nothing added", [](TableView& t) { t.insertSections({0}); }},
        {"delete of a section that is not there", [](TableView& t) { t.deleteSections({5}); }},
        {"a kept section whose rows changed", [](TableView& t) { t.insertSections({1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->sections = {{"Biology", "Chemistry"}};
        table->reloadData();
        if (std::string(c.name).starts_with("a kept")) source->sections = {{"Biology"}, {"Art"}};
        c.announce(*table);
        ui.advanceBy(1);
        EXPECT_EQ(table->numberOfSections(), int(source->sections.size()));
        EXPECT_EQ(text({0, 0}), "Biology");
    }
}
