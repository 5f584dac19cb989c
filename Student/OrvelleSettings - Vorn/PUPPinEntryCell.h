// The enrollment sheet's PIN row: a one-line prompt above the PIN control.
// Asking the row for the focus passes it to its PIN control.
#pragma once

#include "PUPPinEntryView.h"
#include "UI/TableViewCell.h"

class PUPPinEntryCell : public vorn::ui::TableViewCell {
public:
    PUPPinEntryCell(vorn::ui::TableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<PUPPinEntryView>& pinEntryView() const { return mPinEntryView; }
    const std::shared_ptr<vorn::ui::Label>& promptLabel() const { return mPromptLabel; }

    // The focus belongs to the PIN control, never to the row itself.
    bool becomeFirstResponderOfEntry();
    bool resignFirstResponderOfEntry();

    void layoutSubviews() override;
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;

private:
    std::shared_ptr<vorn::ui::Label> mPromptLabel;
    std::shared_ptr<PUPPinEntryView> mPinEntryView;
};
