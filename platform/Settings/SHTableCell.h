// The settings host's table cell: shows its row (title, getter value,
// disclosure, check mark, button look, grey when disabled). Pane cells derive
// from it; it also works in plain tables of the panes' own.
//
//   class PUPCourseCell : public SHTableCell {
//   public:
//       PUPCourseCell(vorn::ui::TableViewCellStyle, std::string reuse, std::shared_ptr<SHSpecifier> s)
//           : SHTableCell(vorn::ui::TableViewCellStyle::Value1, std::move(reuse), std::move(s)) {}
//   };
//   SH_REGISTER_CELL_CLASS(PUPCourseCell)
#pragma once

#include "Settings/SHSpecifier.h"
#include "UI/TableViewCell.h"

class SHTableCell : public vorn::ui::TableViewCell {
public:
    SHTableCell(vorn::ui::TableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<SHSpecifier> specifier = nullptr);

    std::shared_ptr<SHSpecifier> specifier() const { return specifier_; }
    void setSpecifier(std::shared_ptr<SHSpecifier> specifier) { specifier_ = std::move(specifier); }
    // Shows the row: called by the list each time the cell is given a row.
    virtual void refreshCellContentsWithSpecifier(const std::shared_ptr<SHSpecifier>& specifier);
    bool isCellEnabled() const { return enabled_; }
    virtual void setCellEnabled(bool enabled);
    void setChecked(bool checked);
    void setValue(const std::optional<vorn::Value>& value);
    std::string visibleText() const override;

    // The style a row's cell type asks for.
    static vorn::ui::TableViewCellStyle styleForCellType(int cellType);

private:
    std::shared_ptr<SHSpecifier> specifier_;
    bool enabled_ = true;
};

// A header or footer view of a group, made by class name from the group row.
class SHHeaderFooterView {
public:
    virtual ~SHHeaderFooterView() = default;
    virtual double preferredHeightForWidth(double width) = 0;
};
