#include "UI/CollectionView.h"

#include "UI/Animation.h"
#include "UI/GestureRecognizer.h"
#include "UI/UILog.h"

#include <algorithm>
#include <cmath>

namespace vorn::ui {

namespace {
constexpr double kBatchDuration = 0.3;
}

bool CollectionViewLayout::shouldInvalidateForBoundsChange(CollectionView& view, Size newSize) {
    return newSize.width != view.frame().width();
}

void FlowLayout::prepare(CollectionView& view) {
    items_.clear();
    bool vertical = scrollDirection == LayoutAxis::Vertical;
    Size bounds = view.frame().size;
    double along = 0;  // position along the scrolling axis
    double maxCross = 0;
    for (int s = 0; s < view.numberOfSections(); ++s) {
        along += vertical ? sectionInset.top : sectionInset.left;
        double crossStart = vertical ? sectionInset.left : sectionInset.top;
        double crossRoom = (vertical ? bounds.width - sectionInset.left - sectionInset.right
                                     : bounds.height - sectionInset.top - sectionInset.bottom);
        double itemCross = vertical ? itemSize.width : itemSize.height;
        double itemAlong = vertical ? itemSize.height : itemSize.width;
        int perLine = std::max(1, int(std::floor((crossRoom + minimumInteritemSpacing) / (itemCross + minimumInteritemSpacing))));
        // Items spread over the line's room, as the flow layout does.
        double gap = perLine > 1 ? std::max(minimumInteritemSpacing, (crossRoom - perLine * itemCross) / (perLine - 1)) : 0;
        int n = view.numberOfItemsInSection(s);
        for (int i = 0; i < n; ++i) {
            int line = i / perLine, slot = i % perLine;
            double a = along + line * (itemAlong + minimumLineSpacing);
            double c = crossStart + slot * (itemCross + gap);
            LayoutAttributes attributes;
            attributes.indexPath = {s, i};
            attributes.frame = vertical ? Rect(c, a, itemSize.width, itemSize.height) : Rect(a, c, itemSize.width, itemSize.height);
            items_[attributes.indexPath] = attributes;
            maxCross = std::max(maxCross, c + itemCross);
        }
        int lines = (n + perLine - 1) / perLine;
        along += lines * itemAlong + std::max(0, lines - 1) * minimumLineSpacing;
        along += vertical ? sectionInset.bottom : sectionInset.right;
    }
    content_ = vertical ? Size{bounds.width, along} : Size{along, bounds.height};
}

std::vector<LayoutAttributes> FlowLayout::attributesInRect(CollectionView&, const Rect& rect) {
    std::vector<LayoutAttributes> out;
    for (auto& [ip, a] : items_)
        if (a.frame.intersects(rect)) out.push_back(a);
    return out;
}

std::optional<LayoutAttributes> FlowLayout::attributesForItem(CollectionView&, IndexPath indexPath) {
    auto it = items_.find(indexPath);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier) : reuseIdentifier_(std::move(reuseIdentifier)) {
    content_ = std::make_shared<View>();
    content_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(content_);
}

void CollectionViewCell::applyLayoutAttributes(const LayoutAttributes& attributes) {
    setFrame(attributes.frame);
    setAlpha(attributes.alpha);
    setHidden(attributes.hidden);
    content_->setFrame(Rect(0, 0, attributes.frame.width(), attributes.frame.height()));
}

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame), layout_(std::move(layout)) {
    if (!layout_) layout_ = std::make_shared<FlowLayout>();
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
        if (auto ip = indexPathForItemAtPoint(g.locationInView(this))) tapItem(*ip);
    });
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

CollectionView::~CollectionView() = default;

void CollectionView::setLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated) {
    if (!layout) return;
    layout_ = std::move(layout);
    relayout();
    auto apply = [&] {
        for (auto& [ip, cell] : visible_)
            if (auto a = layout_->attributesForItem(*this, ip)) cell->applyLayoutAttributes(*a);
    };
    if (animated) Animator::animate(kBatchDuration, apply);
    else apply();
    updateVisible(false);
}

void CollectionView::registerCellFactory(const std::string& reuseIdentifier, std::function<std::shared_ptr<CollectionViewCell>()> factory) {
    factories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath) {
    auto& queue = reuse_[reuseIdentifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto f = factories_.find(reuseIdentifier);
    if (f == factories_.end()) {
        uiLog().fault("No collection cell is registered for the reuse identifier %{public}s", reuseIdentifier);
        return nullptr;
    }
    return f->second();
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
}

int CollectionView::numberOfItemsInSection(int section) const {
    return section >= 0 && section < int(counts_.size()) ? counts_[std::size_t(section)] : 0;
}

std::vector<int> CollectionView::readCounts() const {
    std::vector<int> counts;
    auto source = dataSource_.lock();
    if (!source) return counts;
    auto& self = const_cast<CollectionView&>(*this);
    int sections = std::max(0, source->numberOfSections(self));
    for (int s = 0; s < sections; ++s) counts.push_back(std::max(0, source->numberOfItemsInSection(self, s)));
    return counts;
}

void CollectionView::relayout() {
    layout_->prepare(*this);
    setContentSize(layout_->contentSize(*this));
    laidOutFor_ = frame().size;
}

void CollectionView::reloadData() {
    auto delegate = delegate_.lock();
    for (auto& [ip, cell] : visible_) {
        if (delegate) delegate->didEndDisplayingCell(*this, *cell, ip);
        enqueue(cell);
    }
    visible_.clear();
    counts_ = readCounts();
    std::erase_if(selected_, [&](const IndexPath& ip) { return ip.row >= numberOfItemsInSection(ip.section); });
    relayout();
    updateVisible(false);
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    for (auto& ip : indexPaths) {
        auto it = visible_.find(ip);
        if (it == visible_.end()) continue;
        enqueue(it->second);
        visible_.erase(it);
    }
    updateVisible(false);
}

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
    if (!batch_) return performBatchUpdates([&] { insertItems(indexPaths); });
    batch_->inserted.insert(batch_->inserted.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
    if (!batch_) return performBatchUpdates([&] { deleteItems(indexPaths); });
    batch_->deleted.insert(batch_->deleted.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionView::moveItem(IndexPath from, IndexPath to) {
    if (!batch_) return performBatchUpdates([&] { moveItem(from, to); });
    batch_->moved.emplace_back(from, to);
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    if (batch_) {  // nested: part of the running batch
        if (updates) updates();
        return;
    }
    auto keep = shared_from_this();
    batch_.emplace();
    if (updates) updates();
    Batch batch = std::move(*batch_);
    batch_.reset();
    std::vector<int> oldCounts = counts_;
    std::vector<int> newCounts = readCounts();
    // The data source must agree with the announced changes; if it does not, the view shows the data as it is.
    bool consistent = newCounts.size() == oldCounts.size();
    for (std::size_t s = 0; consistent && s < newCounts.size(); ++s) {
        long expected = oldCounts[s];
        for (auto& ip : batch.deleted) expected -= ip.section == int(s);
        for (auto& ip : batch.inserted) expected += ip.section == int(s);
        for (auto& [from, to] : batch.moved) expected += (to.section == int(s)) - (from.section == int(s));
        consistent = expected == newCounts[s];
    }
    if (!consistent) {
        uiLog().fault("The collection's data source does not match the batch of changes; reloading all items");
        reloadData();
        if (completion) RunLoop::main().post([completion] { completion(false); });
        return;
    }
    // Where each surviving old item goes: the new slots not taken by inserts or moves, in order.
    std::map<IndexPath, IndexPath> oldToNew;
    std::set<IndexPath> deleted(batch.deleted.begin(), batch.deleted.end());
    std::set<IndexPath> movedFrom, takenNew(batch.inserted.begin(), batch.inserted.end());
    for (auto& [from, to] : batch.moved) {
        movedFrom.insert(from);
        takenNew.insert(to);
        oldToNew[from] = to;
    }
    for (std::size_t s = 0; s < newCounts.size(); ++s) {
        int next = 0;
        for (int i = 0; i < oldCounts[s]; ++i) {
            IndexPath old{int(s), i};
            if (deleted.count(old) || movedFrom.count(old)) continue;
            while (takenNew.count(IndexPath{int(s), next})) ++next;
            oldToNew[old] = IndexPath{int(s), next++};
        }
    }
    counts_ = newCounts;
    std::set<IndexPath> selected;
    for (auto& ip : selected_)
        if (auto it = oldToNew.find(ip); it != oldToNew.end()) selected.insert(it->second);
    selected_ = selected;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> kept;
    std::vector<std::shared_ptr<CollectionViewCell>> leaving;
    for (auto& [ip, cell] : visible_) {
        auto it = oldToNew.find(ip);
        if (it == oldToNew.end()) leaving.push_back(cell);
        else kept[it->second] = cell;
    }
    visible_ = kept;
    relayout();
    updating_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    Animator::animate(kBatchDuration, [&] {
        for (auto& [ip, cell] : visible_)
            if (auto a = layout_->attributesForItem(*this, ip)) cell->applyLayoutAttributes(*a);
        for (auto& cell : leaving) cell->setAlpha(0);
    }, [weak, leaving, completion](bool finished) {
        auto self = std::static_pointer_cast<CollectionView>(weak.lock());
        if (self)
            for (auto& cell : leaving) {
                cell->setAlpha(1);
                self->enqueue(cell);
            }
        if (completion) completion(finished);
    });
    updating_ = false;
    updateVisible(true);
}

void CollectionView::updateVisible(bool animate) {
    if (updating_ || laidOutFor_.width < 0) return;
    updating_ = true;
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    Rect visibleRect = bounds();
    for (auto it = visible_.begin(); it != visible_.end();) {
        auto a = layout_->attributesForItem(*this, it->first);
        if (!a || !a->frame.intersects(visibleRect)) {
            if (delegate) delegate->didEndDisplayingCell(*this, *it->second, it->first);
            enqueue(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& a : layout_->attributesInRect(*this, visibleRect)) {
        if (visible_.count(a.indexPath) || !source) continue;
        auto cell = source->cellForItem(*this, a.indexPath);
        if (!cell) continue;
        cell->applyLayoutAttributes(a);
        cell->setSelected(selected_.count(a.indexPath) > 0);
        addSubview(cell);
        visible_[a.indexPath] = cell;
        if (delegate) delegate->willDisplayCell(*this, *cell, a.indexPath);
        if (animate) {
            // A new item fades in.
            double alpha = a.alpha;
            Animator::performWithoutAnimation([&] { cell->setAlpha(0); });
            Animator::animate(kBatchDuration, [&] { cell->setAlpha(alpha); });
        }
    }
    updating_ = false;
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (laidOutFor_.width < 0 || layout_->shouldInvalidateForBoundsChange(*this, frame().size)) {
        if (laidOutFor_.width >= 0) relayout();
    }
    updateVisible(false);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) const {
    auto& self = const_cast<CollectionView&>(*this);
    for (auto& a : layout_->attributesInRect(self, Rect(point.x, point.y, 1, 1)))
        if (!a.hidden && a.frame.contains(point)) return a.indexPath;
    return std::nullopt;
}

void CollectionView::selectItem(IndexPath indexPath) {
    if (!allowsMultipleSelection)
        for (auto ip : std::set(selected_)) deselectItem(ip);
    selected_.insert(indexPath);
    if (auto c = cellForItem(indexPath)) c->setSelected(true);
}

void CollectionView::deselectItem(IndexPath indexPath) {
    selected_.erase(indexPath);
    if (auto c = cellForItem(indexPath)) c->setSelected(false);
}

void CollectionView::scrollToItem(IndexPath indexPath, bool animated) {
    if (auto a = layout_->attributesForItem(*this, indexPath)) scrollRectToVisible(a->frame, animated);
}

void CollectionView::tapItem(IndexPath indexPath) {
    if (!allowsSelection) return;
    auto delegate = delegate_.lock();
    auto keep = shared_from_this();
    if (delegate && !delegate->shouldSelectItem(*this, indexPath)) return;
    if (allowsMultipleSelection && selected_.count(indexPath)) {
        deselectItem(indexPath);
        if (delegate) delegate->didDeselectItem(*this, indexPath);
        return;
    }
    selectItem(indexPath);
    if (delegate) delegate->didSelectItem(*this, indexPath);
}

}  // namespace vorn::ui
