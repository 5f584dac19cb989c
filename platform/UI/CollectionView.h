// A scrolling grid of cells placed by a layout object. The layout contract:
// prepare() once per layout pass, contentSize(), the attributes (frame,
// alpha, hidden, z order) of every item in a rectangle and of one item.
// FlowLayout fills rows (or columns) with items of one size. Cells wait in a
// reuse queue by identifier, as table cells do. Batch updates apply the data
// source's change, then move the cells on screen to their new frames
// (animated), fading inserted cells in and deleted ones out.
//
//   grid->registerCellClass<TileCell>("Tile");
//   grid->performBatchUpdates([&] { photos.erase(photos.begin()); grid->deleteItems({{0, 0}}); }, [](bool) {});
//
// Main thread only.
#pragma once

#include "UI/ScrollView.h"
#include "UI/StackView.h"
#include "UI/TableView.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace vorn::ui {

class CollectionView;

struct LayoutAttributes {
    IndexPath indexPath;
    Rect frame;
    double alpha = 1;
    bool hidden = false;
    int zIndex = 0;
};

class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;
    virtual void prepare(CollectionView&) {}
    virtual Size contentSize(CollectionView&) = 0;
    virtual std::vector<LayoutAttributes> attributesInRect(CollectionView&, const Rect& rect) = 0;
    virtual std::optional<LayoutAttributes> attributesForItem(CollectionView&, IndexPath indexPath) = 0;
    // A new bounds size: lay out again? (default: when the width changes)
    virtual bool shouldInvalidateForBoundsChange(CollectionView& view, Size newSize);
};

class FlowLayout : public CollectionViewLayout {
public:
    Size itemSize{100, 100};
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    EdgeInsets sectionInset;
    LayoutAxis scrollDirection = LayoutAxis::Vertical;

    void prepare(CollectionView& view) override;
    Size contentSize(CollectionView&) override { return content_; }
    std::vector<LayoutAttributes> attributesInRect(CollectionView&, const Rect& rect) override;
    std::optional<LayoutAttributes> attributesForItem(CollectionView&, IndexPath indexPath) override;

private:
    std::map<IndexPath, LayoutAttributes> items_;
    Size content_;
};

class CollectionViewCell : public View {
public:
    explicit CollectionViewCell(std::string reuseIdentifier = {});
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const { return content_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; setNeedsDisplay(); }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; setNeedsDisplay(); }
    virtual void prepareForReuse() { setSelected(false); setHighlighted(false); }
    virtual void applyLayoutAttributes(const LayoutAttributes& attributes);

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> content_;
    bool selected_ = false, highlighted_ = false;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath indexPath) = 0;
};

class CollectionViewDelegate {
public:
    virtual ~CollectionViewDelegate() = default;
    virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItem(CollectionView&, IndexPath) {}
    virtual void didDeselectItem(CollectionView&, IndexPath) {}
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, IndexPath) {}
    virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, IndexPath) {}
};

class CollectionView : public ScrollView {
public:
    CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setCollectionDelegate(std::weak_ptr<CollectionViewDelegate> delegate) { delegate_ = std::move(delegate); }
    CollectionViewLayout& layout() const { return *layout_; }
    void setLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated);
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;

    void registerCellFactory(const std::string& reuseIdentifier, std::function<std::shared_ptr<CollectionViewCell>()> factory);
    template <class Cell> void registerCellClass(const std::string& reuseIdentifier) {
        registerCellFactory(reuseIdentifier, [reuseIdentifier] { return std::make_shared<Cell>(reuseIdentifier); });
    }
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);

    int numberOfSections() const { return int(counts_.size()); }
    int numberOfItemsInSection(int section) const;
    void reloadData();
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    // Inside performBatchUpdates: what changed in the data source, in its old (delete) and new (insert) numbering.
    void insertItems(const std::vector<IndexPath>& indexPaths);
    void deleteItems(const std::vector<IndexPath>& indexPaths);
    void moveItem(IndexPath from, IndexPath to);
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

    std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath) const;  // visible items only
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point point) const;  // content coordinates
    std::set<IndexPath> indexPathsForSelectedItems() const { return selected_; }
    void selectItem(IndexPath indexPath);
    void deselectItem(IndexPath indexPath);
    void scrollToItem(IndexPath indexPath, bool animated);
    void tapItem(IndexPath indexPath);

    void layoutSubviews() override;

protected:
    void didScroll() override { updateVisible(false); }

private:
    void relayout();
    void updateVisible(bool animate);
    void enqueue(const std::shared_ptr<CollectionViewCell>& cell);
    std::vector<int> readCounts() const;

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::vector<int> counts_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> reuse_;
    std::map<std::string, std::function<std::shared_ptr<CollectionViewCell>()>> factories_;
    std::set<IndexPath> selected_;
    Size laidOutFor_{-1, -1};
    // A batch in progress: the changes it announced.
    struct Batch {
        std::vector<IndexPath> inserted, deleted;
        std::vector<std::pair<IndexPath, IndexPath>> moved;
    };
    std::optional<Batch> batch_;
    bool updating_ = false;
};

}  // namespace vorn::ui
