#include "PUPPinEntryCell.h"

#include "PUPLocalizedText.h"

using namespace vorn::ui;

namespace {
constexpr double kRowHeight = 88;
constexpr double kBottomGap = 12;
}  // namespace

PUPPinEntryCell::PUPPinEntryCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    mPromptLabel = std::make_shared<Label>(PUPLocalizedString("Enter the code provided by the teacher to add this class:"));
    mPromptLabel->setFont(Font::preferredFont(TextStyle::Footnote));
    mPromptLabel->setTextColor(Color::secondaryLabel());
    mPromptLabel->setTextAlignment(TextAlignment::Center);
    contentView()->addSubview(mPromptLabel);
    mPinEntryView = std::make_shared<PUPPinEntryView>();
    contentView()->addSubview(mPinEntryView);
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setNeedsLayout();
}

bool PUPPinEntryCell::becomeFirstResponderOfEntry() { return mPinEntryView->becomeFirstResponder(); }

bool PUPPinEntryCell::resignFirstResponderOfEntry() { return mPinEntryView->resignFirstResponder(); }

Size PUPPinEntryCell::sizeThatFits(Size size) const { return {size.width, kRowHeight}; }

void PUPPinEntryCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The prompt spans the content view's top; the PIN control sits centred
    // under it, 12 points above the bottom.
    Rect content = contentView()->bounds();
    Size prompt = mPromptLabel->sizeThatFits({content.width(), 0});
    mPromptLabel->setFrame(Rect(0, 0, content.width(), prompt.height));
    Size pin = mPinEntryView->sizeThatFits({});
    double top = prompt.height;
    double height = std::max(0.0, content.height() - kBottomGap - top);
    mPinEntryView->setFrame(Rect((content.width() - pin.width) / 2, top, pin.width, height));
}
