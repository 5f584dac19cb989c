#include "PUPLabelTableViewCell.h"

#include "Settings/SHClassRegistry.h"
#include "UI/Label.h"

using namespace vorn::ui;

PUPLabelTableViewCell::PUPLabelTableViewCell(TableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<SHSpecifier> specifier)
    : SHTableCell(style, std::move(reuseIdentifier), std::move(specifier)) {
    textLabel()->setFont(Font::preferredFont(TextStyle::Footnote));
    textLabel()->setNumberOfLines(0);
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

std::string PUPLabelTableViewCell::labelText() const { return textLabel()->text(); }

void PUPLabelTableViewCell::setLabelText(const std::string& text) {
    textLabel()->setText(text);
    setNeedsLayout();
}

void PUPLabelTableViewCell::layoutSubviews() {
    SHTableCell::layoutSubviews();
    Rect frame = textLabel()->frame();
    frame.origin.y -= 2.0;
    textLabel()->setFrame(frame);
}

SH_REGISTER_CELL_CLASS(PUPLabelTableViewCell)
