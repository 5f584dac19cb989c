#include "DVYPasscodeView.h"

#include "DVYStyle.h"
#include "DVYUIStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vorn::ui;

DVYPasscodeView::DVYPasscodeView(Rect frame, int style) {
    setBackgroundColor(Color::clear());
    passCodeView_ = DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(style);
    if (!passCodeView_) passCodeView_ = DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(3);
    passCodeView_->setDelegate({});
    passCodeView_->setShowsEmergencyCallButton(false);
    // The keypad's backdrop tint: a dark blue-grey under the white keys.
    backdropColorWithAlpha_ = Color::rgb(0.11, 0.13, 0.18, backdropAlpha_);
    passCodeView_->setCustomBackgroundColor(Color::rgb(0.11, 0.13, 0.18, 1.0));
    passCodeView_->setKeypadVisible(false, false);
    passCodeView_->setAlpha(backdropAlpha_);
    spinner_ = std::make_shared<ActivityIndicatorView>();
    spinner_->setAlpha(1.0);
    hintLabel_ = std::make_shared<Label>();
    hintLabel_->setNumberOfLines(0);
    hintLabel_->setTextColor(Color::whiteColor());
    hintLabel_->setTextAlignment(TextAlignment::Center);
    hintLabel_->setHidden(true);
    addSubview(passCodeView_);
    addSubview(hintLabel_);
    addSubview(spinner_);
    setAccessibilityIdentifier("DVYPasscodeView");
    setFrame(frame);  // once the subviews it lays out exist
}

void DVYPasscodeView::setPasscodeDelegate(std::weak_ptr<DHUIPasscodeLockViewDelegate> delegate) {
    passCodeView_->setDelegate(std::move(delegate));
}

void DVYPasscodeView::setHintLabelText(const std::optional<std::string>& text) {
    if (!text) {
        hintLabel_->setText("");
        hintLabel_->setHidden(true);
        return;
    }
    hintLabel_->setFont(DVYUIFont(DVYStyle::sharedStyle().hintFont()));
    hintLabel_->setText(*text);
    hintLabel_->setHidden(false);
    setNeedsLayout();
}

bool DVYPasscodeView::becomeFirstResponder() { return passCodeView_->becomeFirstResponder(); }

bool DVYPasscodeView::resignFirstResponder() {
    View::resignFirstResponder();
    return passCodeView_->resignFirstResponder();
}

void DVYPasscodeView::setKeypadAlpha(double alpha) { passCodeView_->setAlpha(alpha); }
void DVYPasscodeView::startAnimatingSpinner() { spinner_->startAnimating(); }
void DVYPasscodeView::stopAnimatingSpinner() { spinner_->stopAnimating(); }

void DVYPasscodeView::didMoveToWindow() { passCodeView_->setKeypadVisible(true, true); }

void DVYPasscodeView::layoutSubviews() {
    const double w = bounds().width(), h = bounds().height();
    passCodeView_->setFrame(Rect(0, 0, w, h));
    const auto& style = DVYStyle::sharedStyle();
    const double maxWidth = std::floor(std::floor(std::min(w, h)) - 2 * style.sideInsetForHintLabel());
    Size size = hintLabel_->sizeThatFits({w, h});
    if (size.width > maxWidth) size = hintLabel_->sizeThatFits({maxWidth, std::numeric_limits<double>::min()});
    size.width = std::min(size.width, maxWidth);
    // The first baseline of a label sits about one line's ascent below its top.
    const double firstBaseline = DVYUIFont(style.hintFont()).lineHeight() * 0.8;
    double y = h - (style.baselineHintInsetForPasscodeStyle(passCodeView_->style()) - firstBaseline);
    if (w > h) y += (w - h) / 2;
    hintLabel_->setFrame(Rect(w / 2 - size.width / 2, y, size.width, size.height));
    const Size spinnerSize = spinner_->sizeThatFits({w, h});
    spinner_->setFrame(Rect((w - spinnerSize.width) / 2, y + 40, spinnerSize.width, spinnerSize.height));
}
