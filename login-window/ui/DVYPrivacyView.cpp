#include "DVYPrivacyView.h"

#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYPrivacyController.h"
#include "DVYPrivacyStyle.h"
#include "DVYRosterhub.h"
#include "KIP/SystemNotificationCenter.h"
#include "ManagedConfiguration/MCProfileConnection.h"

#include <algorithm>

using namespace vorn::ui;

std::optional<std::string> DVYOrganizationName() {
    if (auto organization = vorn::MCProfileConnection::sharedConnection().organizationName()) return organization;
    const std::string school = DVYRosterhub::sharedInstance().schoolName();
    if (school.empty()) return std::nullopt;
    return school;
}

std::shared_ptr<DVYPrivacyView> DVYPrivacyView::defaultPrivacyView() {
    auto view = std::make_shared<DVYPrivacyView>(Rect{}, false);
    view->observeProfileListChanges();
    view->setDelegate(DVYPrivacyController::sharedController());
    return view;
}

std::shared_ptr<DVYPrivacyView> DVYPrivacyView::dynamicHeightPrivacyView() {
    auto view = std::make_shared<DVYPrivacyView>(Rect{}, true);
    view->observeProfileListChanges();
    view->setDelegate(DVYPrivacyController::sharedController());
    return view;
}

Rect DVYPrivacyView::bottomCenterFrameForPrivacyView(const DVYPrivacyView& privacyView, const View& container) {
    const Size size = privacyView.sizeThatFits({});
    const Rect bounds = container.bounds();
    const double bottom = bounds.height() - DVYPrivacyStyle::sharedStyle().privacyViewBaselineToBottomPadding();
    return Rect((bounds.width() - size.width) / 2, bottom - size.height, size.width, size.height);
}

DVYPrivacyView::DVYPrivacyView(Rect frame, bool dynamicHeight) : View(frame), dynamicHeightEnabled_(dynamicHeight) {
    privacyLabel_ = makeNoteLabel();
    buttonTitle_ = DVYLocalizedString("LEARN_MORE");
    button_ = std::make_shared<Button>(ButtonType::System);
    button_->setTitleColor(Color::systemBlue());
    button_->setFont(DVYPrivacyStyle::sharedStyle().privacyViewTextFont());
    button_->addAction([this](Control& control) { moreInfoButtonPressed(static_cast<Button&>(control)); }, ControlEvent::TouchUpInside);
    button_->setTitle(*buttonTitle_);
    button_->setAccessibilityIdentifier("DVYPrivacyLearnMoreButton");
    button_->sizeToFit();

    privacyLine_ = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{privacyLabel_, button_});
    privacyLine_->setAxis(LayoutAxis::Horizontal);
    privacyLine_->setAlignment(StackAlignment::Center);
    privacyLine_->setSpacing(5);

    std::vector<std::shared_ptr<View>> lines{privacyLine_};
    if (!dynamicHeight) {
        assetTagLabel_ = makeNoteLabel();
        ifFoundLabel_ = makeNoteLabel();
        assetTagLabel_->setHidden(true);  // in the stack, shown once it has a text
        ifFoundLabel_->setHidden(true);
        lines.push_back(assetTagLabel_);
        lines.push_back(ifFoundLabel_);
    }
    allContent_ = std::make_shared<StackView>(std::move(lines));
    allContent_->setAxis(LayoutAxis::Vertical);
    allContent_->setAlignment(StackAlignment::Center);
    allContent_->setDistribution(StackDistribution::FillEqually);
    addSubview(allContent_);
    allContent_->sizeToFit();
    setAccessibilityIdentifier("DVYPrivacyView");
    updateFooterText();
}

DVYPrivacyView::~DVYPrivacyView() {
    vorn::NotificationCenter::defaultCenter().removeObserver(profileListObserver_);
    if (systemProfileListObserver_ != vorn::SystemNotificationCenter::kInvalidToken)
        (void)vorn::SystemNotificationCenter::shared().cancel(systemProfileListObserver_);
}

// This process's own changes come in-process; another process's (a restriction
// client's) system-wide. Both are handled on the main queue.
void DVYPrivacyView::observeProfileListChanges() {
    std::weak_ptr<DVYPrivacyView> weak = std::static_pointer_cast<DVYPrivacyView>(shared_from_this());
    profileListObserver_ = vorn::NotificationCenter::defaultCenter().addObserver(
        MCProfileListChangedNotification, nullptr,
        [weak](const vorn::Notification& notification) { profileListDidChange(weak, notification.name); });
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(
        KWProfileListChangedNotification, nullptr,
        [weak](const vorn::SystemNotification& notification) { profileListDidChange(weak, notification.name); });
    if (token) systemProfileListObserver_ = *token;
    else DVYLog(DVYLogCategory::UIBehavior).error("Cannot observe %{public}s: %@", KWProfileListChangedNotification, token.error());
}

void DVYPrivacyView::profileListDidChange(const std::weak_ptr<DVYPrivacyView>& weak, const std::string& name) {
    auto view = weak.lock();
    if (!view) return;
    DVYLog(DVYLogCategory::UIBehavior).notice("Received profile list changed notification: %@", name);
    view->updateFooterText();
    if (view->dynamicHeightEnabled_)
        if (auto parent = view->superview()) parent->setNeedsLayout();
}

std::shared_ptr<Label> DVYPrivacyView::makeNoteLabel() const {
    auto& style = DVYPrivacyStyle::sharedStyle();
    auto label = std::make_shared<Label>();
    label->setFont(style.privacyViewTextFont());
    label->setTextColor(style.privacyViewTextColor());
    label->setNumberOfLines(1);  // one line, cut at the tail
    label->setTextAlignment(TextAlignment::Center);
    return label;
}

void DVYPrivacyView::updateFooterText() {
    auto& connection = vorn::MCProfileConnection::sharedConnection();
    const std::optional<std::string> organization = DVYOrganizationName();
    setPrivacyText(organization ? DVYLocalizedStringWithFormat("PRIVACY_TEXT_FORMAT_ORG_NAME", *organization)
                                : DVYLocalizedString("PRIVACY_TEXT_GENERIC"));
    setIfFoundText(connection.lockScreenFootnote());
    setAssetTagText(connection.assetTag());
}

void DVYPrivacyView::setPrivacyText(const std::optional<std::string>& text) {
    if (text == privacyText_) return;
    privacyText_ = text;
    if (!text) return;
    privacyLabel_->setText(*text);
    setNeedsLayout();
}

void DVYPrivacyView::setButtonTitle(const std::optional<std::string>& title) {
    if (title == buttonTitle_) return;
    buttonTitle_ = title;
    if (!title) return;
    button_->setTitle(*title);
    button_->sizeToFit();
    setNeedsLayout();
}

void DVYPrivacyView::setNoteText(std::optional<std::string>& stored, std::shared_ptr<Label>& label, const std::optional<std::string>& text) {
    if (text == stored) return;
    stored = text;
    if (text && !text->empty()) {
        if (!label) label = makeNoteLabel();
        label->setText(*text);
        label->setHidden(false);
        allContent_->removeArrangedSubview(label.get());
        allContent_->addArrangedSubview(label);
    } else if (label) {
        allContent_->removeArrangedSubview(label.get());
        label->removeFromSuperview();
    }
    setNeedsLayout();
}

void DVYPrivacyView::setIfFoundText(const std::optional<std::string>& text) { setNoteText(ifFoundText_, ifFoundLabel_, text); }
void DVYPrivacyView::setAssetTagText(const std::optional<std::string>& text) { setNoteText(assetTagText_, assetTagLabel_, text); }

void DVYPrivacyView::moreInfoButtonPressed(Button& sender) {
    if (auto delegate = delegate_.lock()) delegate->moreInfoButtonPressed(sender);
}

// The stack's fitting size as the platform's fill-equally stack has it: each shown line as tall as the tallest.
Size DVYPrivacyView::sizeThatFits(Size size) const {
    double width = 0, height = 0, lines = 0;
    for (const auto& line : allContent_->arrangedSubviews()) {
        if (line->isHidden()) continue;
        const Size fitted = line->sizeThatFits(size);
        width = std::max(width, fitted.width);
        height = std::max(height, fitted.height);
        ++lines;
    }
    return {width, height * lines};
}

void DVYPrivacyView::layoutSubviews() {
    const Size size = sizeThatFits({});
    allContent_->setFrame(Rect((bounds().width() - size.width) / 2, 0, size.width, size.height));
}
