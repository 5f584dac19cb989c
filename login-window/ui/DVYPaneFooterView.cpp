#include "DVYPaneFooterView.h"

#include "DVYLocalizedString.h"
#include "DVYStyle.h"
#include "DVYUIStyle.h"
#include "UI/Screen.h"

using namespace vorn::ui;

DVYPaneFooterView::DVYPaneFooterView(Rect frame) : View(frame) {
    DVYStyle& style = DVYStyle::sharedStyle();
    const DVYColor text = style.overallTextColor();
    signInButton_ = std::make_shared<Button>();
    signInButton_->setTitle(DVYLocalizedString("SIGN_IN"));
    signInButton_->setFont(DVYUIFont(style.footerButtonFont()));
    signInButton_->setTitleColor(DVYUIColor(text));
    signInButton_->setTitleColor(DVYUIColor(text).withAlpha(0.6), ControlStateDisabled);
    signInButton_->setAccessibilityIdentifier("DVYSignInButton");
    signInButton_->addAction(
        [this](Control& control) {
            if (auto delegate = delegate_.lock()) delegate->signInButtonPressed(static_cast<Button&>(control));
        },
        ControlEvent::TouchUpInside);
    addSubview(signInButton_);

    spinner_ = std::make_shared<ActivityIndicatorView>(static_cast<ActivityIndicatorStyle>(style.activityIndicatorViewStyle()));
    spinner_->hidesWhenStopped = true;
    spinner_->setHidden(true);
    spinner_->setAlpha(1);
    addSubview(spinner_);

    signInButton_->setEnabled(true);
    setBackgroundColor(Color::clear());
}

void DVYPaneFooterView::setSignInButtonEnabled(bool enabled) {
    if (enabled == signInButtonEnabled_) return;
    signInButtonEnabled_ = enabled;
    signInButton_->setEnabled(enabled);
}

void DVYPaneFooterView::startProgressAnimation() { spinner_->startAnimating(); }
void DVYPaneFooterView::stopProgressAnimation() { spinner_->stopAnimating(); }

void DVYPaneFooterView::layoutSubviews() {
    DVYStyle& style = DVYStyle::sharedStyle();
    const double width = bounds().width();
    signInButton_->sizeToFit();
    const Size button = signInButton_->frame().size;
    signInButton_->setFrame(Rect((width - button.width) / 2, style.baselineInsetForFooterButton(), button.width, button.height));
    spinner_->sizeToFit();
    const Size spinner = spinner_->frame().size;
    spinner_->setFrame(Rect((width - spinner.width) / 2, style.baselineInsetForSpinner(), spinner.width, spinner.height));
}

Size DVYPaneFooterView::sizeThatFits(Size) const {
    const auto parent = superview();
    const double width = parent && parent->bounds().width() > 0 ? parent->bounds().width() : Screen::main().bounds().width();
    return {width, DVYStyle::sharedStyle().baselineInsetForSpinner() + spinner_->sizeThatFits({}).height + 20};
}
