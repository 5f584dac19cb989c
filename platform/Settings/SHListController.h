// The settings host's list pane: a grouped table built from rows
// (SHSpecifier). Subclasses build their rows in specifiers(), caching them in
// the list; the host shows each group as a section (its name as header, its
// footer text, or a header view by class name), each row with its cell class.
// A tap on a link row (1, 2) pushes its detail class, given the row and this
// pane as parent; a button row (13) calls its action; a row of a radio group
// becomes the group's checked row. Disabled rows are grey and take no tap.
//
//   class MyPane : public SHListController {
//       std::vector<std::shared_ptr<SHSpecifier>> specifiers() override {
//           if (!hasCachedSpecifiers()) setCachedSpecifiers(build());
//           return cachedSpecifiers();
//       }
//   };
//
// Main thread only.
#pragma once

#include "Settings/SHSpecifier.h"
#include "UI/TableView.h"
#include "UI/ViewController.h"

#include <memory>
#include <vector>

class SHListController : public vorn::ui::ViewController,
                         public vorn::ui::TableViewDataSource,
                         public vorn::ui::TableViewDelegate {
public:
    SHListController();
    ~SHListController() override;

    // The rows: the cached list by default; subclasses build it when empty.
    virtual std::vector<std::shared_ptr<SHSpecifier>> specifiers();
    bool hasCachedSpecifiers() const { return cached_; }
    const std::vector<std::shared_ptr<SHSpecifier>>& cachedSpecifiers() const { return specifiers_; }
    void setCachedSpecifiers(std::vector<std::shared_ptr<SHSpecifier>> specifiers);
    void reloadSpecifiers();  // drops the cache, builds again, shows the new rows
    void reloadSpecifier(const std::shared_ptr<SHSpecifier>& specifier, bool animated = false);
    void reloadSpecifierID(const std::string& identifier, bool animated = false);
    std::shared_ptr<SHSpecifier> specifierForID(const std::string& identifier) const;
    std::shared_ptr<SHSpecifier> specifierAtIndex(int index) const;
    int indexOfSpecifier(const SHSpecifier* specifier) const;
    int indexForIndexPath(vorn::ui::IndexPath indexPath) const;
    std::optional<vorn::ui::IndexPath> indexPathForIndex(int index) const;
    std::optional<vorn::ui::IndexPath> indexPathForSpecifier(const SHSpecifier* specifier) const;

    // The row that opened this pane, and the pane it was opened from.
    std::shared_ptr<SHSpecifier> specifier() const { return specifier_; }
    void setSpecifier(std::shared_ptr<SHSpecifier> specifier) { specifier_ = std::move(specifier); }
    std::shared_ptr<SHListController> parentController() const { return parentController_.lock(); }
    void setParentController(std::weak_ptr<SHListController> parent) { parentController_ = std::move(parent); }
    std::shared_ptr<vorn::ui::TableView> table() const { return table_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // Table data source and delegate.
    int numberOfSections(vorn::ui::TableView&) override;
    int numberOfRowsInSection(vorn::ui::TableView&, int section) override;
    std::shared_ptr<vorn::ui::TableViewCell> cellForRow(vorn::ui::TableView&, vorn::ui::IndexPath indexPath) override;
    std::string titleForHeaderInSection(vorn::ui::TableView&, int section) override;
    std::string titleForFooterInSection(vorn::ui::TableView&, int section) override;
    std::shared_ptr<vorn::ui::View> viewForHeaderInSection(vorn::ui::TableView&, int section) override;
    double heightForHeaderInSection(vorn::ui::TableView&, int section) override;
    bool shouldHighlightRow(vorn::ui::TableView&, vorn::ui::IndexPath indexPath) override;
    void didSelectRow(vorn::ui::TableView&, vorn::ui::IndexPath indexPath) override;

protected:
    // The group row of a section (nullptr for rows before the first group).
    std::shared_ptr<SHSpecifier> groupSpecifierForSection(int section) const;

private:
    struct Section {
        std::shared_ptr<SHSpecifier> group;
        int firstIndex = 0;  // of its first row in the flat list
        std::vector<std::shared_ptr<SHSpecifier>> rows;
    };
    void rebuildSections();
    const Section* sectionAt(int section) const;

    std::vector<std::shared_ptr<SHSpecifier>> specifiers_;
    bool cached_ = false;
    std::vector<Section> sections_;
    std::shared_ptr<SHSpecifier> specifier_;
    std::weak_ptr<SHListController> parentController_;
    std::shared_ptr<vorn::ui::TableView> table_;
    std::map<int, std::shared_ptr<vorn::ui::View>> headerViews_;
};
