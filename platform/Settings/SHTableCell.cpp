#include "Settings/SHTableCell.h"

using namespace vorn::ui;

SHTableCell::SHTableCell(TableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<SHSpecifier> specifier)
    : TableViewCell(style, std::move(reuseIdentifier)), specifier_(std::move(specifier)) {}

TableViewCellStyle SHTableCell::styleForCellType(int cellType) {
    return cellType == SHLinkListCell || cellType == SHTitleValueCell ? TableViewCellStyle::Value1 : TableViewCellStyle::Default;
}

void SHTableCell::refreshCellContentsWithSpecifier(const std::shared_ptr<SHSpecifier>& specifier) {
    specifier_ = specifier;
    if (!specifier) return;
    textLabel()->setText(specifier->name());
    int type = specifier->cellType();
    if (type == SHLinkListCell || type == SHTitleValueCell) setValue(specifier->performGetter());
    else detailTextLabel()->setText("");
    setAccessoryType(type == SHLinkCell || type == SHLinkListCell ? TableViewCellAccessoryType::DisclosureIndicator
                                                                  : TableViewCellAccessoryType::None);
    if (type == SHButtonCell) {
        textLabel()->setTextColor(tintColor());
        textLabel()->setTextAlignment(TextAlignment::Natural);
    }
    setCellEnabled(specifier->isEnabled());
}

void SHTableCell::setCellEnabled(bool enabled) {
    enabled_ = enabled;
    textLabel()->setEnabled(enabled);
    detailTextLabel()->setEnabled(enabled);
    setSelectionStyle(enabled ? TableViewCellSelectionStyle::Default : TableViewCellSelectionStyle::None);
    setAccessibilityTraits(accessibilityTraits() | (enabled ? 0 : AccessibilityTrait::NotEnabled));
}

void SHTableCell::setChecked(bool checked) {
    setAccessoryType(checked ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
}

void SHTableCell::setValue(const std::optional<vorn::Value>& value) {
    std::string text;
    if (value) {
        if (auto* s = value->asString()) text = *s;
        else if (value->isNumber()) text = value->description();
    }
    detailTextLabel()->setText(text);
    setNeedsLayout();
}

std::string SHTableCell::visibleText() const { return {}; }
