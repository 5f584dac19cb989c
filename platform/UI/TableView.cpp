#include "UI/TableView.h"

#include "UI/Animation.h"
#include "UI/GestureRecognizer.h"
#include "UI/UILog.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cctype>

namespace vorn::ui {

// Sections are the model's top-level rows; each table row is a child of its section.
class TableView::Model : public QAbstractItemModel {
public:
    explicit Model(TableView* table) : table_(table) {}
    void reset(std::vector<int> counts) {
        beginResetModel();
        counts_ = std::move(counts);
        endResetModel();
    }
    int sections() const { return int(counts_.size()); }
    int rows(int section) const { return section >= 0 && section < sections() ? counts_[std::size_t(section)] : 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (column != 0) return {};
        if (!parent.isValid()) return row < sections() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
        if (row >= rows(parent.row())) return {};
        return createIndex(row, 0, quintptr(parent.row() + 1));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || child.internalId() == 0) return {};
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid()) return sections();
        if (parent.internalId() != 0) return 0;
        return rows(parent.row());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        if (index.internalId() == 0) {
            int s = index.row();
            return s < int(table_->layout_.size()) ? QString::fromStdString(table_->layout_[std::size_t(s)].headerTitle) : QString();
        }
        auto cell = table_->cellForRow(IndexPath{int(index.internalId() - 1), index.row()});
        return cell ? QString::fromStdString(cell->textLabel()->text()) : QVariant();
    }

private:
    TableView* table_;
    std::vector<int> counts_;
};

namespace {

// The text of a section header or footer, in the style's look.
class HeaderFooterLabel : public View {
public:
    HeaderFooterLabel(const std::string& text, bool header, bool grouped, double inset) : inset_(inset) {
        label_ = std::make_shared<Label>(grouped && header ? upper(text) : text);
        label_->setFont(Font(grouped ? 13 : 17, header && !grouped ? FontWeight::Semibold : FontWeight::Regular));
        label_->setTextColor(grouped ? std::optional<Color>(Color::secondaryLabel()) : std::nullopt);
        label_->setNumberOfLines(0);
        header_ = header;
        addSubview(label_);
        if (!grouped && header) setBackgroundColor(Color::secondarySystemBackground());
    }
    static std::string upper(std::string s) {
        for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    void layoutSubviews() override {
        Rect b = bounds();
        Size s = label_->sizeThatFits({b.width() - 2 * inset_, 1e6});
        double y = header_ ? b.height() - s.height - 7 : 7;
        label_->setFrame(Rect(inset_, std::max(0.0, y), b.width() - 2 * inset_, s.height));
    }
    std::shared_ptr<Label> label_;
    bool header_;
    double inset_;  // lined up with the rows' text
};

// A view that appears during an animated section change: from clear to the alpha it was given.
void fadeIn(View& view) {
    const double alpha = view.alpha();
    Animator::performWithoutAnimation([&] { view.setAlpha(0); });
    Animator::animate(TableView::sectionAnimationDuration, [&] { view.setAlpha(alpha); });
}

}  // namespace

TableView::TableView(TableViewStyle style, Rect frame) : ScrollView(frame), style_(style), model_(std::make_unique<Model>(this)) {
    setBackgroundColor(style == TableViewStyle::Plain ? Color::systemBackground() : Color::systemGroupedBackground());
    alwaysBounceVertical = true;
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
        if (auto ip = indexPathForRowAtPoint(g.locationInView(this))) tapRow(*ip);
    });
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

TableView::~TableView() = default;

QAbstractItemModel* TableView::model() const { return model_.get(); }

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (header_) header_->removeFromSuperview();
    header_ = std::move(view);
    if (header_) addSubview(header_);
    layoutWidth_ = -1;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (footer_) footer_->removeFromSuperview();
    footer_ = std::move(view);
    if (footer_) addSubview(footer_);
    layoutWidth_ = -1;
    setNeedsLayout();
}

void TableView::registerCellFactory(const std::string& reuseIdentifier, std::function<std::shared_ptr<TableViewCell>()> factory) {
    factories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    auto it = reuse_.find(reuseIdentifier);
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath) {
    if (auto cell = dequeueReusableCell(reuseIdentifier)) return cell;
    auto f = factories_.find(reuseIdentifier);
    if (f == factories_.end()) {
        uiLog().fault("No cell is registered for the reuse identifier %{public}s", reuseIdentifier);
        return nullptr;
    }
    return f->second();
}

std::size_t TableView::reuseQueueSize(const std::string& reuseIdentifier) const {
    auto it = reuse_.find(reuseIdentifier);
    return it == reuse_.end() ? 0 : it->second.size();
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
}

int TableView::numberOfSections() const { return model_->sections(); }
int TableView::numberOfRowsInSection(int section) const { return model_->rows(section); }

void TableView::computeLayout() {
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    std::vector<int> counts;
    int sections = source ? std::max(0, source->numberOfSections(*this)) : 0;
    for (int s = 0; s < sections; ++s) counts.push_back(std::max(0, source->numberOfRowsInSection(*this, s)));
    model_->reset(counts);
    bool grouped = style_ != TableViewStyle::Plain;
    double width = frame().width();
    double y = 0;
    if (header_) {
        header_->setFrame(Rect(0, 0, width, header_->frame().height()));
        y += header_->frame().height();
    }
    layout_.assign(std::size_t(sections), {});
    for (int s = 0; s < sections; ++s) {
        auto& L = layout_[std::size_t(s)];
        L.headerTitle = source->titleForHeaderInSection(*this, s);
        L.footerTitle = source->titleForFooterInSection(*this, s);
        double hh = delegate ? delegate->heightForHeaderInSection(*this, s) : -1;
        if (hh < 0) hh = sectionHeaderHeight;
        if (hh < 0) {
            bool hasView = delegate && delegate->viewForHeaderInSection(*this, s) != nullptr;
            if (!L.headerTitle.empty()) hh = grouped ? 38 + std::max(0.0, measureText(L.headerTitle, Font(13), width - 40, 0).height - 16) : 28;
            else if (hasView) hh = 44;
            else hh = grouped ? (s == 0 ? 35 : 17) : 0;
        }
        double fh = delegate ? delegate->heightForFooterInSection(*this, s) : -1;
        if (fh < 0) fh = sectionFooterHeight;
        if (fh < 0) {
            if (!L.footerTitle.empty()) fh = measureText(L.footerTitle, Font(13), width - 40, 0).height + 14;
            else fh = grouped ? 17 : 0;
        }
        L.top = y;
        L.headerHeight = hh;
        y += hh;
        for (int r = 0; r < counts[std::size_t(s)]; ++r) {
            double h = delegate ? delegate->heightForRow(*this, IndexPath{s, r}) : -1;
            if (h < 0) h = rowHeight;
            if (h < 0) {
                // Automatic: ask the cell itself.
                auto cell = source->cellForRow(*this, IndexPath{s, r});
                h = cell ? cell->sizeThatFits({width - 2 * rowInset(), 1e6}).height : 44;
                if (cell) enqueue(cell);
            }
            L.rowTop.push_back(y);
            L.rowHeight.push_back(h);
            y += h;
        }
        L.footerTop = y;
        L.footerHeight = fh;
        y += fh;
    }
    if (footer_) {
        footer_->setFrame(Rect(0, y, width, footer_->frame().height()));
        y += footer_->frame().height();
    }
    layoutWidth_ = width;
    setContentSize({width, y});
}

void TableView::reloadData() {
    auto delegate = delegate_.lock();
    for (auto& [ip, cell] : visible_) {
        if (delegate) delegate->didEndDisplayingCell(*this, *cell, ip);
        enqueue(cell);
    }
    visible_.clear();
    for (auto& [s, v] : headers_) v->removeFromSuperview();
    for (auto& [s, v] : footers_) v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
    computeLayout();
    if (selected_ && (selected_->section >= numberOfSections() || selected_->row >= numberOfRowsInSection(selected_->section)))
        selected_.reset();
    updateVisible();
    setNeedsDisplay();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths) {
    auto delegate = delegate_.lock();
    for (auto& ip : indexPaths) {
        auto it = visible_.find(ip);
        if (it == visible_.end()) continue;
        if (delegate) delegate->didEndDisplayingCell(*this, *it->second, ip);
        enqueue(it->second);
        visible_.erase(it);
    }
    computeLayout();
    updateVisible();
}

void TableView::reloadSections(const std::set<int>& sections) {
    std::vector<IndexPath> rows;
    for (auto& [ip, cell] : visible_)
        if (sections.count(ip.section)) rows.push_back(ip);
    for (int s : sections) {
        if (auto it = headers_.find(s); it != headers_.end()) {
            it->second->removeFromSuperview();
            headers_.erase(it);
        }
        if (auto it = footers_.find(s); it != footers_.end()) {
            it->second->removeFromSuperview();
            footers_.erase(it);
        }
    }
    reloadRows(rows);
}

void TableView::insertRows(const std::vector<IndexPath>&) {
    if (updates_) updates_->rowsChanged = true;
    else reloadData();
}

void TableView::deleteRows(const std::vector<IndexPath>&) {
    if (updates_) updates_->rowsChanged = true;
    else reloadData();
}

void TableView::beginUpdates() {
    if (updateDepth_++ == 0) updates_.emplace();
}

void TableView::endUpdates() {
    if (updateDepth_ == 0) return reloadData();  // an end without a begin: as an empty update
    if (--updateDepth_ > 0) return;
    SectionUpdates updates = std::move(*updates_);
    updates_.reset();
    if (updates.inserted.empty() && updates.deleted.empty() && updates.reloaded.empty()) return reloadData();
    applySectionUpdates(updates);
}

void TableView::noteSectionChange(std::set<int> SectionUpdates::*kind, const std::set<int>& sections, TableViewRowAnimation animation) {
    const bool alone = !updates_;
    if (alone) beginUpdates();
    ((*updates_).*kind).insert(sections.begin(), sections.end());
    if (animation != TableViewRowAnimation::None) updates_->animated = true;
    if (alone) endUpdates();
}

void TableView::insertSections(const std::set<int>& sections, TableViewRowAnimation animation) {
    noteSectionChange(&SectionUpdates::inserted, sections, animation);
}

void TableView::deleteSections(const std::set<int>& sections, TableViewRowAnimation animation) {
    noteSectionChange(&SectionUpdates::deleted, sections, animation);
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation animation) {
    noteSectionChange(&SectionUpdates::reloaded, sections, animation);
}

void TableView::applySectionUpdates(const SectionUpdates& u) {
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    const int oldCount = model_->sections();
    const int newCount = source ? std::max(0, source->numberOfSections(*this)) : 0;
    // Where each old section goes: the new places not taken by inserts, in order; deleted ones go nowhere.
    std::map<int, int> oldToNew;
    for (int s = 0, next = 0; s < oldCount; ++s) {
        if (u.deleted.count(s)) continue;
        while (u.inserted.count(next)) ++next;
        oldToNew[s] = next++;
    }
    bool consistent = !u.rowsChanged && newCount == oldCount - int(u.deleted.size()) + int(u.inserted.size());
    for (int s : u.deleted) consistent = consistent && s >= 0 && s < oldCount;
    for (int s : u.reloaded) consistent = consistent && s >= 0 && s < oldCount && !u.deleted.count(s);
    for (int s : u.inserted) consistent = consistent && s >= 0 && s < newCount;
    for (auto [from, to] : oldToNew)
        if (consistent && !u.reloaded.count(from)) consistent = source->numberOfRowsInSection(*this, to) == model_->rows(from);
    if (!consistent) {
        if (!u.rowsChanged) uiLog().fault("The table's data source does not match the section changes; reloading all rows");
        return reloadData();
    }
    auto keep = shared_from_this();
    // The views on screen: kept (renumbered) when their section stays, else leaving.
    auto goes = [&](int section) -> std::optional<int> {
        auto it = oldToNew.find(section);
        if (it == oldToNew.end() || u.reloaded.count(section)) return std::nullopt;
        return it->second;
    };
    std::map<IndexPath, std::shared_ptr<TableViewCell>> keptCells;
    std::vector<std::shared_ptr<TableViewCell>> leavingCells;
    for (auto& [ip, cell] : visible_) {
        if (auto to = goes(ip.section)) {
            keptCells[IndexPath{*to, ip.row}] = cell;
        } else {
            if (delegate) delegate->didEndDisplayingCell(*this, *cell, ip);
            leavingCells.push_back(cell);
        }
    }
    std::vector<std::shared_ptr<View>> leavingViews;
    auto renumber = [&](std::map<int, std::shared_ptr<View>>& views) {
        std::map<int, std::shared_ptr<View>> kept;
        for (auto& [section, view] : views) {
            if (auto to = goes(section)) kept[*to] = view;
            else leavingViews.push_back(view);
        }
        views = std::move(kept);
    };
    renumber(headers_);
    renumber(footers_);
    visible_ = std::move(keptCells);
    if (selected_) {
        if (auto to = goes(selected_->section)) selected_->section = *to;
        else selected_.reset();
    }
    computeLayout();
    const double width = frame().width();
    auto place = [this, width, leavingCells, leavingViews] {
        for (auto& [ip, cell] : visible_) cell->setFrame(rectForRow(ip));
        for (auto& [s, v] : headers_) v->setFrame(Rect(0, layout_[std::size_t(s)].top, width, layout_[std::size_t(s)].headerHeight));
        for (auto& [s, v] : footers_) v->setFrame(Rect(0, layout_[std::size_t(s)].footerTop, width, layout_[std::size_t(s)].footerHeight));
        for (auto& cell : leavingCells) cell->setAlpha(0);
        for (auto& view : leavingViews) view->setAlpha(0);
    };
    std::weak_ptr<View> weak = weak_from_this();
    auto finish = [weak, leavingCells, leavingViews](bool) {
        auto self = std::static_pointer_cast<TableView>(weak.lock());
        Animator::performWithoutAnimation([&] {
            for (auto& cell : leavingCells) cell->setAlpha(1);
            for (auto& view : leavingViews) view->setAlpha(1);
        });
        for (auto& view : leavingViews) view->removeFromSuperview();
        for (auto& cell : leavingCells) {
            if (self) self->enqueue(cell);
            else cell->removeFromSuperview();
        }
    };
    if (u.animated) {
        Animator::animate(sectionAnimationDuration, place, finish);
    } else {
        Animator::performWithoutAnimation(place);
        finish(true);
    }
    fadeInNewViews_ = u.animated;
    updateVisible();
    fadeInNewViews_ = false;
    setNeedsDisplay();
}

std::shared_ptr<View> TableView::makeHeaderFooter(int section, bool header) {
    auto delegate = delegate_.lock();
    auto& L = layout_[std::size_t(section)];
    std::shared_ptr<View> v;
    if (delegate) v = header ? delegate->viewForHeaderInSection(*this, section) : delegate->viewForFooterInSection(*this, section);
    const std::string& title = header ? L.headerTitle : L.footerTitle;
    if (!v && !title.empty()) v = std::make_shared<HeaderFooterLabel>(title, header, style_ != TableViewStyle::Plain, rowInset() + 15);
    return v;
}

void TableView::updateVisible() {
    if (updating_ || layoutWidth_ < 0) return;
    updating_ = true;
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    Rect visibleRect = bounds();
    double width = frame().width();
    // Cells that left the screen go to the reuse queue first, so new rows can take them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        Rect r = rectForRow(it->first);
        if (!r.intersects(visibleRect)) {
            if (delegate) delegate->didEndDisplayingCell(*this, *it->second, it->first);
            enqueue(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (int s = 0; s < int(layout_.size()); ++s) {
        auto& L = layout_[std::size_t(s)];
        Rect headerRect(0, L.top, width, L.headerHeight);
        if (L.headerHeight > 0 && headerRect.intersects(visibleRect) && !headers_.count(s)) {
            if (auto v = makeHeaderFooter(s, true)) {
                v->setFrame(headerRect);
                addSubview(v);
                headers_[s] = v;
                if (delegate) delegate->willDisplayHeaderView(*this, *v, s);
                if (fadeInNewViews_) fadeIn(*v);
            }
        }
        for (int r = 0; r < int(L.rowTop.size()); ++r) {
            IndexPath ip{s, r};
            Rect rr = rectForRow(ip);
            if (!rr.intersects(visibleRect) || visible_.count(ip) || !source) continue;
            auto cell = source->cellForRow(*this, ip);
            if (!cell) {
                uiLog().error("The table's data source gave no cell for row %d of section %d", r, s);
                continue;
            }
            cell->setFrame(rr);
            cell->setSelected(selected_ == ip);
            std::weak_ptr<View> weakTable = weak_from_this();
            cell->onActivate = [weakTable](TableViewCell& c) {
                auto table = std::static_pointer_cast<TableView>(weakTable.lock());
                if (!table) return;
                if (auto path = table->indexPathForCell(c)) table->tapRow(*path);
            };
            if (style_ == TableViewStyle::InsetGrouped) cell->setBackgroundColor(Color::clear());
            else if (style_ == TableViewStyle::Plain) cell->setBackgroundColor(Color::systemBackground());
            // A hairline under every row but a grouped section's last.
            cell->drawsSeparator = style_ == TableViewStyle::Plain || r + 1 < int(L.rowTop.size());
            addSubview(cell);
            visible_[ip] = cell;
            if (delegate) delegate->willDisplayCell(*this, *cell, ip);
            cell->layoutSubviews();
            if (fadeInNewViews_) fadeIn(*cell);
        }
        Rect footerRect(0, L.footerTop, width, L.footerHeight);
        if (L.footerHeight > 0 && footerRect.intersects(visibleRect) && !footers_.count(s)) {
            if (auto v = makeHeaderFooter(s, false)) {
                v->setFrame(footerRect);
                addSubview(v);
                footers_[s] = v;
                if (delegate) delegate->willDisplayFooterView(*this, *v, s);
                if (fadeInNewViews_) fadeIn(*v);
            }
        }
    }
    updating_ = false;
    setNeedsDisplay();
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (layoutWidth_ != frame().width()) {
        // A new width changes every row's frame: lay out again, keeping the cells.
        auto keep = visible_;
        computeLayout();
        for (auto& [ip, cell] : keep) {
            if (ip.section < int(layout_.size()) && ip.row < int(layout_[std::size_t(ip.section)].rowTop.size())) cell->setFrame(rectForRow(ip));
        }
        for (auto& [s, v] : headers_) v->setFrame(Rect(0, layout_[std::size_t(s)].top, frame().width(), layout_[std::size_t(s)].headerHeight));
        for (auto& [s, v] : footers_) v->setFrame(Rect(0, layout_[std::size_t(s)].footerTop, frame().width(), layout_[std::size_t(s)].footerHeight));
    }
    updateVisible();
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, cell] : visible_) out.push_back(ip);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    for (int s = 0; s < int(layout_.size()); ++s) {
        auto& L = layout_[std::size_t(s)];
        for (int r = 0; r < int(L.rowTop.size()); ++r)
            if (p.y >= L.rowTop[std::size_t(r)] && p.y < L.rowTop[std::size_t(r)] + L.rowHeight[std::size_t(r)]) {
                IndexPath ip{s, r};
                Rect rr = rectForRow(ip);
                if (p.x >= rr.minX() && p.x < rr.maxX()) return ip;
                return std::nullopt;
            }
    }
    return std::nullopt;
}

Rect TableView::rectForRow(IndexPath ip) const {
    if (ip.section < 0 || ip.section >= int(layout_.size())) return {};
    auto& L = layout_[std::size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int(L.rowTop.size())) return {};
    double inset = rowInset();
    return Rect(inset, L.rowTop[std::size_t(ip.row)], frame().width() - 2 * inset, L.rowHeight[std::size_t(ip.row)]);
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const {
    auto it = footers_.find(section);
    return it == footers_.end() ? nullptr : it->second;
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position) {
    if (selected_)
        if (auto c = cellForRow(*selected_)) c->setSelected(false, animated);
    selected_ = indexPath;
    if (!indexPath) return;
    if (auto c = cellForRow(*indexPath)) c->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated) {
    if (selected_ != indexPath) return;
    selected_.reset();
    if (auto c = cellForRow(indexPath)) c->setSelected(false, animated);
}

void TableView::scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated) {
    Rect r = rectForRow(indexPath);
    if (r.isEmpty()) return;
    double h = frame().height();
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::Top: y = r.minY(); break;
    case TableViewScrollPosition::Middle: y = r.midY() - h / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - h; break;
    case TableViewScrollPosition::None: scrollRectToVisible(r, animated); return;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

void TableView::tapRow(IndexPath indexPath) {
    if (!allowsSelection) return;
    auto delegate = delegate_.lock();
    auto keep = shared_from_this();
    if (delegate && !delegate->shouldHighlightRow(*this, indexPath)) return;
    std::optional<IndexPath> target = delegate ? delegate->willSelectRow(*this, indexPath) : indexPath;
    if (!target) return;
    if (selected_ && selected_ != target) {
        IndexPath old = *selected_;
        deselectRow(old);
        if (delegate) delegate->didDeselectRow(*this, old);
    }
    selectRow(target);
    if (delegate) delegate->didSelectRow(*this, *target);
}

void TableView::draw(QPainter& painter) {
    if (style_ != TableViewStyle::InsetGrouped) return;
    // Inset sections are rounded cards; their cells are transparent above them.
    QColor fill = Color::secondarySystemGroupedBackground().toQColor(traitCollection());
    double inset = rowInset();
    for (auto& L : layout_) {
        if (L.rowTop.empty()) continue;
        double top = L.rowTop.front();
        double bottom = L.rowTop.back() + L.rowHeight.back();
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(inset, top, frame().width() - 2 * inset, bottom - top), 10, 10);
    }
}

}  // namespace vorn::ui
