#include "DVYUserSwitchTestOngoingIndicatorView.h"

using namespace vorn::ui;

DVYUserSwitchTestOngoingIndicatorView::DVYUserSwitchTestOngoingIndicatorView(Rect frame) : View(frame) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Color::systemGreen().withAlpha(0.6));
    setCornerRadius(h / 2);
    setClipsToBounds(true);
    setAccessibilityIdentifier("DVYUserSwitchTestOngoingIndicatorView");
    textLabel_ = std::make_shared<Label>("User Switch Test Ongoing", Rect(10, 0, w - 20, h));
    textLabel_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    textLabel_->setTextColor(Color::whiteColor());
    cancelButton_ = std::make_shared<Button>(ButtonType::System, Rect(w - 90, 10, 80, h - 20));
    cancelButton_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
    cancelButton_->setCornerRadius((h - 20) / 2);
    cancelButton_->setBorder(1, Color::whiteColor());
    cancelButton_->setClipsToBounds(true);
    cancelButton_->setTitle("Cancel");
    cancelButton_->setFont(Font::systemFont(13));  // the title fits the button's 20 points
    cancelButton_->setTitleColor(Color::whiteColor());
    cancelButton_->setBackgroundColor(Color::white(1, 0.2));
    addSubview(textLabel_);
    addSubview(cancelButton_);
}
