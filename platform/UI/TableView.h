// Plain and grouped tables. A data source gives sections, rows and cells; a
// delegate hears display, highlight and selection. Rows, section headers and
// footers are laid out top to bottom; only the rows on screen have cells,
// and cells scrolled away wait in a reuse queue by reuse identifier.
//
//   table->registerCellClass<MyCell>("MyCell");
//   // in cellForRow:
//   auto cell = table.dequeueReusableCell("MyCell", indexPath);
//
// The row counts pass through a Qt item model (model()): sections are its top
// rows and each row a child, so Qt's model/view tools see the table's
// structure; cells stay our widgets.
//
// Sections are inserted, deleted and reloaded in place, animated (the rows
// below slide, the changed sections fade), alone or between beginUpdates and
// endUpdates; deletes and reloads name sections as they were, inserts as they
// become. A data source that does not match the announced changes gets a full
// reload instead. Main thread only.
#pragma once

#include "UI/ScrollView.h"
#include "UI/TableViewCell.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

class QAbstractItemModel;

namespace vorn::ui {

struct IndexPath {
    int section = 0;
    int row = 0;
    int item() const { return row; }
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum class TableViewStyle { Plain = 0, Grouped = 1, InsetGrouped = 2 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
// Every kind but None fades here.
enum class TableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
    virtual std::string titleForHeaderInSection(TableView&, int) { return {}; }
    virtual std::string titleForFooterInSection(TableView&, int) { return {}; }
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRow(TableView&, IndexPath) { return -1; }  // -1: the table's rowHeight
    virtual double heightForHeaderInSection(TableView&, int) { return -1; }
    virtual double heightForFooterInSection(TableView&, int) { return -1; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, IndexPath) {}
    virtual void willDisplayHeaderView(TableView&, View&, int) {}
    virtual void willDisplayFooterView(TableView&, View&, int) {}
    virtual bool shouldHighlightRow(TableView&, IndexPath) { return true; }
    // The row to select instead, or nothing to select none.
    virtual std::optional<IndexPath> willSelectRow(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
};

class TableView : public ScrollView {
public:
    static constexpr double automaticDimension = -1;
    explicit TableView(TableViewStyle style = TableViewStyle::Plain, Rect frame = {});
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setTableDelegate(std::weak_ptr<TableViewDelegate> delegate) { delegate_ = std::move(delegate); }
    double rowHeight = 44;  // automaticDimension: each cell's sizeThatFits
    double sectionHeaderHeight = -1;  // -1: by style and title
    double sectionFooterHeight = -1;
    bool allowsSelection = true;
    void setTableHeaderView(std::shared_ptr<View> view);
    void setTableFooterView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableHeaderView() const { return header_; }

    // Cells.
    void registerCellFactory(const std::string& reuseIdentifier, std::function<std::shared_ptr<TableViewCell>()> factory);
    template <class Cell> void registerCellClass(const std::string& reuseIdentifier) {
        registerCellFactory(reuseIdentifier, [reuseIdentifier] { return std::make_shared<Cell>(TableViewCellStyle::Default, reuseIdentifier); });
    }
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);  // nullptr when none waits
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
    std::size_t reuseQueueSize(const std::string& reuseIdentifier) const;

    void reloadData();
    void reloadRows(const std::vector<IndexPath>& indexPaths);
    void reloadSections(const std::set<int>& sections);
    void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation);
    void insertSections(const std::set<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Fade);
    void deleteSections(const std::set<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Fade);
    // Row changes reload the whole table (at endUpdates when inside an update).
    void insertRows(const std::vector<IndexPath>& indexPaths);
    void deleteRows(const std::vector<IndexPath>& indexPaths);
    // May nest; the outermost endUpdates applies what was announced (nothing announced, or no
    // beginUpdates: a reload).
    void beginUpdates();
    void endUpdates();
    static constexpr double sectionAnimationDuration = 0.3;

    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;  // visible rows only
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;  // content coordinates
    Rect rectForRow(IndexPath indexPath) const;
    std::shared_ptr<View> headerViewForSection(int section) const;
    std::shared_ptr<View> footerViewForSection(int section) const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRow(std::optional<IndexPath> indexPath, bool animated = false,
                   TableViewScrollPosition position = TableViewScrollPosition::None);
    void deselectRow(IndexPath indexPath, bool animated = false);
    void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);
    // As a tap on the row does: highlight, willSelect, select, didSelect.
    void tapRow(IndexPath indexPath);

    QAbstractItemModel* model() const;
    void layoutSubviews() override;
    void draw(QPainter& painter) override;

protected:
    void didScroll() override { updateVisible(); }

private:
    struct SectionLayout {
        double top = 0;
        double headerHeight = 0;
        std::vector<double> rowTop, rowHeight;
        double footerTop = 0, footerHeight = 0;
        std::string headerTitle, footerTitle;
    };
    struct SectionUpdates {
        std::set<int> inserted, deleted, reloaded;  // inserted in the new numbering, the others in the old
        bool animated = false, rowsChanged = false;
    };
    class Model;
    void computeLayout();
    void updateVisible();
    void applySectionUpdates(const SectionUpdates& updates);
    void noteSectionChange(std::set<int> SectionUpdates::*kind, const std::set<int>& sections, TableViewRowAnimation animation);
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<View> makeHeaderFooter(int section, bool header);
    double rowInset() const { return style_ == TableViewStyle::InsetGrouped ? 20 : 0; }

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::unique_ptr<Model> model_;
    std::vector<SectionLayout> layout_;
    double layoutWidth_ = -1;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headers_, footers_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
    std::map<std::string, std::function<std::shared_ptr<TableViewCell>()>> factories_;
    std::optional<IndexPath> selected_;
    std::shared_ptr<View> header_, footer_;
    bool updating_ = false;
    int updateDepth_ = 0;
    std::optional<SectionUpdates> updates_;
    bool fadeInNewViews_ = false;  // while a section change runs: views that appear fade in
};

}  // namespace vorn::ui
