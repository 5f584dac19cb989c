// Collection views: a flow layout places items in rows, cells are reused,
// batch updates move the cells on screen and refuse a data source that does
// not match the changes.
#include "UI/CollectionView.h"
#include "UI/Label.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace vorn::ui;

namespace {

class Tile : public CollectionViewCell {
public:
    explicit Tile(std::string reuse) : CollectionViewCell(std::move(reuse)) {
        label = std::make_shared<Label>();
        contentView()->addSubview(label);
    }
    std::shared_ptr<Label> label;
};

class Photos : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<int> items;
    std::vector<int> selected;
    int numberOfItemsInSection(CollectionView&, int) override { return int(items.size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath ip) override {
        auto cell = std::static_pointer_cast<Tile>(view.dequeueReusableCell("Tile", ip));
        cell->label->setText("Photo " + std::to_string(items[std::size_t(ip.row)]));
        cell->label->setFrame(Rect(0, 0, 100, 20));
        made.insert(cell.get());
        return cell;
    }
    void didSelectItem(CollectionView&, IndexPath ip) override { selected.push_back(items[std::size_t(ip.row)]); }
    std::set<const void*> made;
};

struct CollectionViewTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<Photos> photos = std::make_shared<Photos>();
    std::shared_ptr<FlowLayout> flow = std::make_shared<FlowLayout>();
    std::shared_ptr<CollectionView> grid;
    void SetUp() override {
        auto root = std::make_shared<ViewController>();
        ui.show(root);
        photos->items.resize(60);
        std::iota(photos->items.begin(), photos->items.end(), 0);
        flow->itemSize = {100, 100};
        flow->minimumInteritemSpacing = 10;
        flow->minimumLineSpacing = 10;
        flow->sectionInset = {10, 10, 10, 10};
        grid = std::make_shared<CollectionView>(Rect(0, 0, 450, 450), flow);
        grid->registerCellClass<Tile>("Tile");
        grid->setDataSource(photos);
        grid->setCollectionDelegate(photos);
        root->view()->addSubview(grid);
        grid->reloadData();
    }
};

TEST_F(CollectionViewTest, FlowLayoutFillsRowsAndCellsAreReused) {
    // 430 points of row: four items of 100 with the gaps spread.
    EXPECT_EQ(grid->cellForItem({0, 1})->frame(), Rect(120, 10, 100, 100));
    EXPECT_EQ(grid->cellForItem({0, 4})->frame().y(), 120);
    EXPECT_EQ(grid->contentSize().height, 10 + 15 * 100 + 14 * 10 + 10);
    for (int i = 1; i <= 40; ++i) grid->setContentOffset({0, i * 30.0});
    EXPECT_LE(photos->made.size(), 24u);
    ASSERT_TRUE(ui.tap("Photo 45"));
    EXPECT_EQ(photos->selected, std::vector{45});
}

TEST_F(CollectionViewTest, BatchUpdatesMoveCellsToTheirNewPlaces) {
    auto second = grid->cellForItem({0, 1});
    bool done = false;
    grid->performBatchUpdates([&] {
        photos->items.erase(photos->items.begin());
        photos->items.insert(photos->items.begin() + 3, 100);
        grid->deleteItems({{0, 0}});
        grid->insertItems({{0, 3}});
    }, [&](bool finished) { done = finished; });
    EXPECT_EQ(grid->cellForItem({0, 0}), second);  // the same cell, now first
    ui.advanceBy(0.15);
    EXPECT_GT(second->presentationFrame().x(), 10);
    ui.advanceBy(0.15);
    EXPECT_TRUE(done);
    EXPECT_EQ(second->frame(), Rect(10, 10, 100, 100));
    EXPECT_EQ(std::static_pointer_cast<Tile>(grid->cellForItem({0, 3}))->label->text(), "Photo 100");
}

TEST_F(CollectionViewTest, ABatchThatDoesNotMatchTheDataReloadsInstead) {
    std::optional<bool> finished;
    grid->performBatchUpdates([&] {
        photos->items.pop_back();
        photos->items.pop_back();
        grid->deleteItems({{0, 59}});  // two went, one announced
    }, [&](bool f) { finished = f; });
    ui.settle();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(*finished);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 58);
}

}  // namespace
