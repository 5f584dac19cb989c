#include "Settings/SHListController.h"

#include "Log/Log.h"
#include "Settings/SHClassRegistry.h"
#include "Settings/SHTableCell.h"
#include "UI/NavigationController.h"
#include "UI/Screen.h"

using namespace vorn::ui;

namespace {
const vorn::Logger& shLog() {
    static const vorn::Logger logger("com.quorvin.vorn.settings", "List");
    return logger;
}
}  // namespace

SHListController::SHListController() = default;
SHListController::~SHListController() = default;

std::vector<std::shared_ptr<SHSpecifier>> SHListController::specifiers() { return specifiers_; }

void SHListController::setCachedSpecifiers(std::vector<std::shared_ptr<SHSpecifier>> specifiers) {
    specifiers_ = std::move(specifiers);
    cached_ = true;
}

void SHListController::rebuildSections() {
    sections_.clear();
    headerViews_.clear();
    auto rows = specifiers();
    if (!cached_) setCachedSpecifiers(rows);
    for (int i = 0; i < int(specifiers_.size()); ++i) {
        auto& s = specifiers_[std::size_t(i)];
        if (s->isGroup()) {
            sections_.push_back(Section{s, i + 1, {}});
            continue;
        }
        if (sections_.empty()) sections_.push_back(Section{nullptr, i, {}});
        sections_.back().rows.push_back(s);
    }
}

void SHListController::reloadSpecifiers() {
    specifiers_.clear();
    cached_ = false;
    rebuildSections();
    if (table_) table_->reloadData();
}

void SHListController::reloadSpecifier(const std::shared_ptr<SHSpecifier>& specifier, bool) {
    if (!specifier || !table_) return;
    if (specifier->isGroup()) {
        for (int s = 0; s < int(sections_.size()); ++s)
            if (sections_[std::size_t(s)].group == specifier) {
                headerViews_.erase(s);
                table_->reloadSections({s});
            }
        return;
    }
    if (auto ip = indexPathForSpecifier(specifier.get())) table_->reloadRows({*ip});
}

void SHListController::reloadSpecifierID(const std::string& identifier, bool animated) {
    reloadSpecifier(specifierForID(identifier), animated);
}

std::shared_ptr<SHSpecifier> SHListController::specifierForID(const std::string& identifier) const {
    for (auto& s : specifiers_)
        if (s->identifier() == identifier) return s;
    return nullptr;
}

std::shared_ptr<SHSpecifier> SHListController::specifierAtIndex(int index) const {
    return index >= 0 && index < int(specifiers_.size()) ? specifiers_[std::size_t(index)] : nullptr;
}

int SHListController::indexOfSpecifier(const SHSpecifier* specifier) const {
    for (int i = 0; i < int(specifiers_.size()); ++i)
        if (specifiers_[std::size_t(i)].get() == specifier) return i;
    return -1;
}

const SHListController::Section* SHListController::sectionAt(int section) const {
    return section >= 0 && section < int(sections_.size()) ? &sections_[std::size_t(section)] : nullptr;
}

int SHListController::indexForIndexPath(IndexPath ip) const {
    const Section* s = sectionAt(ip.section);
    if (!s || ip.row < 0 || ip.row >= int(s->rows.size())) return -1;
    return s->firstIndex + ip.row;
}

std::optional<IndexPath> SHListController::indexPathForIndex(int index) const {
    for (int s = 0; s < int(sections_.size()); ++s) {
        auto& sec = sections_[std::size_t(s)];
        if (index >= sec.firstIndex && index < sec.firstIndex + int(sec.rows.size())) return IndexPath{s, index - sec.firstIndex};
    }
    return std::nullopt;
}

std::optional<IndexPath> SHListController::indexPathForSpecifier(const SHSpecifier* specifier) const {
    return indexPathForIndex(indexOfSpecifier(specifier));
}

std::shared_ptr<SHSpecifier> SHListController::groupSpecifierForSection(int section) const {
    const Section* s = sectionAt(section);
    return s ? s->group : nullptr;
}

void SHListController::loadView() {
    table_ = std::make_shared<TableView>(TableViewStyle::InsetGrouped, Screen::main().bounds());
    table_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto self = std::static_pointer_cast<SHListController>(shared_from_this());
    table_->setDataSource(std::weak_ptr<TableViewDataSource>(std::shared_ptr<TableViewDataSource>(self, self.get())));
    table_->setTableDelegate(std::weak_ptr<TableViewDelegate>(std::shared_ptr<TableViewDelegate>(self, self.get())));
    table_->rowHeight = TableView::automaticDimension;
    setView(table_);
    rebuildSections();
    table_->reloadData();
}

void SHListController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (!table_) return;
    // Coming back from a detail pane: values may have changed there.
    if (auto selected = table_->indexPathForSelectedRow()) table_->deselectRow(*selected, animated);
    table_->reloadData();
}

int SHListController::numberOfSections(TableView&) { return int(sections_.size()); }

int SHListController::numberOfRowsInSection(TableView&, int section) {
    const Section* s = sectionAt(section);
    return s ? int(s->rows.size()) : 0;
}

std::shared_ptr<TableViewCell> SHListController::cellForRow(TableView& table, IndexPath ip) {
    auto spec = specifierAtIndex(indexForIndexPath(ip));
    if (!spec) return nullptr;
    std::string cellClass = spec->cellClass();
    std::string reuse = cellClass.empty() ? "SHTableCell-" + std::to_string(spec->cellType()) : cellClass;
    auto cell = table.dequeueReusableCell(reuse);
    if (!cell) {
        TableViewCellStyle style = SHTableCell::styleForCellType(spec->cellType());
        if (!cellClass.empty()) {
            cell = SHClassRegistry::shared().makeCell(cellClass, style, reuse, spec);
            if (!cell) shLog().error("No cell class %{public}s is registered; the row shows a plain cell", cellClass);
        }
        if (!cell) cell = std::make_shared<SHTableCell>(style, reuse, spec);
    }
    if (auto* sh = dynamic_cast<SHTableCell*>(cell.get())) {
        sh->refreshCellContentsWithSpecifier(spec);
        const Section* s = sectionAt(ip.section);
        if (s && s->group && s->group->isRadioGroup()) sh->setChecked(s->group->checkedSpecifier() == spec);
    }
    return cell;
}

std::string SHListController::titleForHeaderInSection(TableView&, int section) {
    auto g = groupSpecifierForSection(section);
    return g && g->headerCellClass().empty() ? g->name() : std::string();
}

std::string SHListController::titleForFooterInSection(TableView&, int section) {
    auto g = groupSpecifierForSection(section);
    return g ? g->footerText() : std::string();
}

std::shared_ptr<View> SHListController::viewForHeaderInSection(TableView&, int section) {
    auto g = groupSpecifierForSection(section);
    if (!g || g->headerCellClass().empty()) return nullptr;
    auto it = headerViews_.find(section);
    if (it != headerViews_.end()) return it->second;
    auto v = SHClassRegistry::shared().makeHeaderFooter(g->headerCellClass(), g);
    if (!v) shLog().error("No header class %{public}s is registered; the group shows its name", g->headerCellClass());
    headerViews_[section] = v;
    return v;
}

double SHListController::heightForHeaderInSection(TableView& table, int section) {
    auto v = viewForHeaderInSection(table, section);
    if (auto* h = dynamic_cast<SHHeaderFooterView*>(v.get())) return h->preferredHeightForWidth(table.frame().width());
    return -1;
}

bool SHListController::shouldHighlightRow(TableView&, IndexPath ip) {
    auto spec = specifierAtIndex(indexForIndexPath(ip));
    return spec && spec->isEnabled();
}

void SHListController::didSelectRow(TableView& table, IndexPath ip) {
    auto spec = specifierAtIndex(indexForIndexPath(ip));
    if (!spec || !spec->isEnabled()) return;
    const Section* s = sectionAt(ip.section);
    if (s && s->group && s->group->isRadioGroup()) {
        s->group->setCheckedSpecifier(spec);
        for (int r = 0; r < int(s->rows.size()); ++r)
            if (auto* c = dynamic_cast<SHTableCell*>(table.cellForRow({ip.section, r}).get())) c->setChecked(s->rows[std::size_t(r)] == spec);
        table.deselectRow(ip, true);
        return;
    }
    switch (spec->cellType()) {
    case SHLinkCell:
    case SHLinkListCell: {
        auto detail = SHClassRegistry::shared().makeController(spec->detailControllerClass());
        if (!detail) {
            shLog().error("No pane class %{public}s is registered for the row %{public}s", spec->detailControllerClass(),
                          spec->identifier());
            table.deselectRow(ip, true);
            return;
        }
        if (auto* list = dynamic_cast<SHListController*>(detail.get())) {
            list->setSpecifier(spec);
            list->setParentController(std::static_pointer_cast<SHListController>(shared_from_this()));
        }
        if (auto* nav = navigationController()) nav->pushViewController(detail, true);
        else presentViewController(detail, true);
        return;
    }
    case SHButtonCell:
        table.deselectRow(ip, true);
        spec->performButtonAction();
        return;
    default: table.deselectRow(ip, true); return;
    }
}
