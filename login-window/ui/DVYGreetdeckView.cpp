#include "DVYGreetdeckView.h"

#include "DVYContactCache.h"
#include "DVYUIStyle.h"

using namespace vorn::ui;

std::shared_ptr<DVYGreetdeckView> DVYGreetdeckView::make(Rect frame, std::optional<std::string> callToActionLabelText) {
    return std::make_shared<DVYGreetdeckView>(frame, std::move(callToActionLabelText));
}

DVYGreetdeckView::DVYGreetdeckView(Rect frame, std::optional<std::string> callToActionLabelText)
    : View(frame), callToActionLabelText_(std::move(callToActionLabelText)) {
    setBackgroundColor(Color::clear());
    setAccessibilityIdentifier("DVYGreetdeckView");
    greetingLabel_ = std::make_shared<Label>();
    subtitleLabel_ = std::make_shared<Label>();
    subtitleLabel_->setNumberOfLines(0);
    subtitleLabel_->setTextAlignment(TextAlignment::Center);
    userAvatarView_ = DVYUserAvatarView::avatarViewWithFrame(Rect());
    userAvatarView_->setMonogramDiameter(256);
    userAvatarView_->sizeToFit();
    addSubview(greetingLabel_);
    addSubview(subtitleLabel_);
    addSubview(userAvatarView_);
    applyStyle(DVYStyle::sharedStyle());
}

void DVYGreetdeckView::setUser(const vorn::UMUser& user, bool isTemporarySession) {
    setUser(LYUser::userFromPlatformUser(user), isTemporarySession);
}

void DVYGreetdeckView::setUser(std::shared_ptr<LYUser> user, bool isTemporarySession) {
    if (!user) {
        contact_ = nullptr;
        return;
    }
    auto contact = DVYContactCache::sharedInstance().contactForUser(*user, false, isTemporarySession);
    if (contact != contact_) {
        contact_ = contact;
        if (contact_) userAvatarView_->setContacts({contact_});
    }
    userAvatarView_->sizeToFit();
    setNeedsLayout();
}

void DVYGreetdeckView::setGettingReadyViewEnabled(bool enabled) {
    if (enabled == gettingReadyViewEnabled_) return;
    gettingReadyViewEnabled_ = enabled;
    if (enabled) {
        greetingLabel_->setText(gettingReadyString_);
        setNeedsLayout();
    }
}

void DVYGreetdeckView::setGettingReadyString(const std::string& text) {
    if (text == gettingReadyString_) return;
    gettingReadyString_ = text;
    greetingLabel_->setText(text);
    setNeedsLayout();
}

void DVYGreetdeckView::setSubtitleString(const std::string& text) {
    if (text == subtitleString_) return;
    subtitleString_ = text;
    subtitleLabel_->setText(text);
    setNeedsLayout();
}

void DVYGreetdeckView::applyStyle(const DVYStyle& style) {
    greetingLabel_->setFont(DVYUIFont(style.headerTitleFont()));
    greetingLabel_->setTextColor(DVYUIColor(style.overallTextColor()));
    subtitleLabel_->setFont(DVYUIFont(style.headerSubTitleFont()));
    subtitleLabel_->setTextColor(DVYUIColor(style.overallTextColor()));
    setNeedsLayout();
}

void DVYGreetdeckView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    const DVYEdgeInsets e = DVYStyle::sharedStyle().edgeInsetsForHeader();
    const double widest = std::max(0.0, b.width() - e.left - e.right);
    // The greeting and subtitle centred under the top inset, within the side insets.
    Size greeting = greetingLabel_->sizeThatFits({widest, b.height()});
    greeting.width = std::min(greeting.width, widest);
    greetingLabel_->setFrame(Rect((b.width() - greeting.width) / 2, e.top + 20, greeting.width, greeting.height));
    Size subtitle = subtitleLabel_->sizeThatFits({widest, b.height()});
    subtitle.width = std::min(subtitle.width, widest);
    const double subtitleTop = greetingLabel_->frame().maxY() + DVYStyle::sharedStyle().titleToSubTitleSpacing();
    subtitleLabel_->setFrame(Rect((b.width() - subtitle.width) / 2, subtitleTop, subtitle.width, subtitle.height));
    const Size avatar = userAvatarView_->frame().size;
    userAvatarView_->setFrame(Rect((b.width() - avatar.width) / 2, (b.height() - avatar.height) / 2, avatar.width, avatar.height));
}
