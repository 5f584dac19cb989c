#include "DVYPaneHeaderView.h"

#include "DVYUIStyle.h"

#include <algorithm>

using namespace vorn::ui;

DVYPaneHeaderView::DVYPaneHeaderView(Rect frame, std::optional<DVYEdgeInsets> headerInsets) : View(frame) {
    DVYStyle& style = DVYStyle::sharedStyle();
    insets_ = headerInsets.value_or(style.edgeInsetsForHeader());
    separatorInset_ = style.tableViewSeperatorInset();

    mTitleLabel = std::make_shared<Label>();
    mTitleLabel->minimumScaleFactor = style.headerTitleMinimumScaleFactor();
    mTitleLabel->setAdjustsFontSizeToFitWidth(true);
    DVYApplyThemeToTitleLabel(style, *mTitleLabel);

    mSubTitleLabel = std::make_shared<Label>();
    mSubTitleLabel->setNumberOfLines(0);
    DVYApplyThemeToLabel(style, *mSubTitleLabel);
    mSubTitleLabel->setTextAlignment(TextAlignment::Center);
    mSubTitleLabel->minimumScaleFactor = 0;
    mSubTitleLabel->setAdjustsFontSizeToFitWidth(true);
    mSubTitleLabel->setFont(DVYUIFont(style.headerSubTitleFont()));

    mStackView = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{mTitleLabel, mSubTitleLabel});
    mStackView->setAxis(LayoutAxis::Vertical);
    mStackView->setDistribution(StackDistribution::Fill);
    mStackView->setAlignment(StackAlignment::Center);
    mStackView->setSpacing(std::max(0.0, style.titleToSubTitleSpacing()));

    mSeperatorView = std::make_shared<View>();
    mSeperatorView->setBackgroundColor(Color::white(224.0 / 255.0, 0.6));
    mSeperatorView->setHidden(true);

    addSubview(mStackView);
    addSubview(mSeperatorView);
    setAccessibilityIdentifier("DVYPaneHeaderView");
}

void DVYPaneHeaderView::requestLayout() {
    ++layoutRequests_;
    setNeedsLayout();
}

void DVYPaneHeaderView::setTitle(const std::shared_ptr<const std::string>& title) {
    if (title == title_) return;
    title_ = title;
    mTitleLabel->setText(title ? *title : std::string());
    requestLayout();
}

void DVYPaneHeaderView::setSubtitle(const std::shared_ptr<const std::string>& subtitle) {
    if (subtitle == subtitle_) return;
    subtitle_ = subtitle;
    mSubTitleLabel->setText(subtitle ? *subtitle : std::string());
    requestLayout();
}

void DVYPaneHeaderView::setSubtitleNumberOfLines(int lines) {
    mSubTitleLabel->setNumberOfLines(lines);
    requestLayout();
}

void DVYPaneHeaderView::setEnableBottomSeperator(bool enable) {
    if (enable == enableBottomSeperator_) return;
    enableBottomSeperator_ = enable;
    mSeperatorView->setHidden(!enable);
}

Size DVYPaneHeaderView::sizeThatFits(Size size) const {
    Size fitting = mStackView->sizeThatFits(size);
    return {fitting.width, fitting.height + insets_.top + insets_.bottom};
}

// The header's constraints as frames: the stack centred, its top at the
// header inset, no wider than the header; a 0.5 pt separator at the bottom
// between the separator insets.
void DVYPaneHeaderView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    Size fitting = mStackView->sizeThatFits({b.width(), b.height()});
    const double width = std::min(fitting.width, b.width());
    mStackView->setFrame(Rect(b.midX() - width / 2, insets_.top, width, fitting.height));
    mSeperatorView->setFrame(Rect(separatorInset_.left, b.height() - 0.5,
                                  std::max(0.0, b.width() - separatorInset_.left - separatorInset_.right), 0.5));
}
