#include "DVYUserInfoViewController.h"

#include "DVYLocalizedString.h"
#include "DVYPopUpController.h"

#include <algorithm>
#include <cstdio>

using namespace vorn::ui;

namespace {
constexpr const char* kIndicatorKeys[DVYUserInfoView::kRowCount] = {
    "FULL_NAME",      "GIVEN_NAME",     "FAMILY_NAME", "IMAGE_URL", "QUORVIN_ID_LABEL", "LAST_LOGIN_DATE", "LAST_REMOTE_AUTH_DATE",
    "PASSCODE_TYPE", "ACCOUNT_STATUS", "DATA_QUOTA",  "DATA_USED", "SYNC_STATUS",      "HAS_MC_STATUS"};

std::string orNA(const std::string& value) { return value.empty() ? "N/A" : value; }
std::string orNA(const std::optional<vorn::Date>& date) { return date ? date->description() : "N/A"; }
std::uint64_t bytes(std::int64_t count) { return count > 0 ? static_cast<std::uint64_t>(count) : 0; }

std::string passcodeTypeText(std::int64_t type) {
    switch (type) {
    case 0: return "4 Digit";
    case 1: return "6 Digit";
    case 2: return "Numeric Long";
    case 3: return "Complex";
    default: return "N/A";
    }
}
}  // namespace

std::string DVYStringfy::dataSizeStringFromBytes(std::uint64_t count) {
    double value = static_cast<double>(count);
    const char* unit = "bytes";
    const double k = value / 1024;
    if (k > 1) {
        const double m = k / 1024;
        if (m <= 1) value = k, unit = "KB";
        else if (const double g = m / 1024; g > 1) value = g, unit = "GB";
        else value = m, unit = "MB";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%f %s", value, unit);
    return text;
}

DVYUserInfoStyle& DVYUserInfoStyle::sharedStyle() {
    static DVYUserInfoStyle style;
    return style;
}

// Thin in the platform; our fonts have no thinner weight than regular.
void DVYUserInfoStyle::applyIndicatorLabelThemeToLabel(Label& label) const {
    label.setFont(Font::systemFont(20));
    label.setTextColor(Color::black());
    label.setTextAlignment(TextAlignment::Right);
    label.sizeToFit();
}

void DVYUserInfoStyle::applyThemeToLabel(Label& label) const {
    label.setFont(Font::systemFont(20));
    label.setTextColor(Color::systemGray());
    label.setAdjustsFontSizeToFitWidth(false);
    label.setNumberOfLines(0);
}

void DVYUserInfoStyle::applyRowStackViewPropertiesToStackView(StackView& stack) const {
    stack.setSpacing(stackViewSpacing());
    stack.setAlignment(StackAlignment::FirstBaseline);
    stack.setDistribution(StackDistribution::Fill);
    stack.setAxis(LayoutAxis::Horizontal);
}

std::array<std::string, DVYUserInfoView::kRowCount> DVYUserInfoView::valuesForUser(const LYUser& u) {
    return {orNA(u.displayName()),
            orNA(u.givenName()),
            orNA(u.familyName()),
            orNA(u.mediumImageURL()),
            orNA(u.username()),
            orNA(u.lastLoginDate()),
            orNA(u.lastRemoteAuthDate()),
            passcodeTypeText(u.passcodeType()),
            u.isDisabled() ? "Disabled" : "Not disabled",
            DVYStringfy::dataSizeStringFromBytes(bytes(u.dataQuota())),
            DVYStringfy::dataSizeStringFromBytes(bytes(u.dataUsed())),
            u.hasDataToSync() ? "Has data to sync" : "Synced",
            u.hasManagedCredentials() ? "Yes" : "No"};
}

DVYUserInfoView::DVYUserInfoView(Rect frame) : View(frame) {
    auto& style = DVYUserInfoStyle::sharedStyle();
    std::vector<std::shared_ptr<View>> rows;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        indicators_[i] = std::make_shared<Label>(DVYLocalizedString(kIndicatorKeys[i]) + ":");
        style.applyIndicatorLabelThemeToLabel(*indicators_[i]);
        values_[i] = std::make_shared<Label>();
        style.applyThemeToLabel(*values_[i]);
        rows_[i] = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{indicators_[i], values_[i]});
        style.applyRowStackViewPropertiesToStackView(*rows_[i]);
        rows.push_back(rows_[i]);
    }
    containerStackView_ = std::make_shared<StackView>(std::move(rows));
    containerStackView_->setSpacing(style.stackViewSpacing());
    containerStackView_->setAxis(LayoutAxis::Vertical);
    containerStackView_->setAlignment(StackAlignment::Leading);

    okButton_ = std::make_shared<Button>(ButtonType::System);
    okButton_->setTitle(DVYLocalizedString("OK"));
    okButton_->addAction([this](Control& control) { okButtonPressed(static_cast<Button&>(control)); }, ControlEvent::TouchUpInside);

    containerAndButtonStackView_ = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{containerStackView_, okButton_});
    containerAndButtonStackView_->setSpacing(20);
    containerAndButtonStackView_->setAxis(LayoutAxis::Vertical);
    containerAndButtonStackView_->setAlignment(StackAlignment::Center);
    addSubview(containerAndButtonStackView_);
    activateConstraints();
    setAccessibilityIdentifier("DVYUserInfoView");
}

void DVYUserInfoView::activateConstraints() {
    double widest = 0;
    for (const auto& label : indicators_) widest = std::max(widest, label->sizeThatFits({}).width);
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const double height = indicators_[i]->sizeThatFits({}).height;
        rows_[i]->setFixedSize(indicators_[i].get(), {widest, height});
        // A value wraps at 300 pt, as the preferred layout width says.
        const Size value = values_[i]->sizeThatFits({300, 0});
        rows_[i]->setFixedSize(values_[i].get(), {std::min(300.0, value.width), value.height});
    }
}

void DVYUserInfoView::setUser(const std::shared_ptr<LYUser>& user) {
    if (user == user_) return;
    user_ = user;
    if (user) {
        const auto values = valuesForUser(*user);
        for (std::size_t i = 0; i < kRowCount; ++i) values_[i]->setText(values[i]);
    }
    activateConstraints();
    setNeedsLayout();
}

void DVYUserInfoView::okButtonPressed(Button& sender) {
    if (auto delegate = delegate_.lock()) delegate->okButtonPressed(sender);
}

Size DVYUserInfoView::sizeThatFits(Size) const {
    auto& style = DVYUserInfoStyle::sharedStyle();
    const Size container = containerStackView_->sizeThatFits({});
    const Size button = okButton_->sizeThatFits({});
    return {container.width + 2 * style.sidePadding(),
            container.height + button.height + style.sidePadding() + style.bottomPadding() + style.stackViewSpacing()};
}

void DVYUserInfoView::layoutSubviews() {
    const Size size = containerAndButtonStackView_->sizeThatFits({});
    const Rect b = bounds();
    containerAndButtonStackView_->setFrame(Rect((b.width() - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height));
}

DVYUserInfoViewController::DVYUserInfoViewController()
    : DVYViewController("DVYUserInfoViewController"), userInfoView_(std::make_shared<DVYUserInfoView>()) {}

void DVYUserInfoViewController::viewDidLoad() {
    DVYViewController::viewDidLoad();
    setPreferredContentSize(userInfoView_->sizeThatFits({}));
    userInfoView_->setDelegate(std::shared_ptr<DVYUserInfoViewDelegate>(shared_from_this(), static_cast<DVYUserInfoViewDelegate*>(this)));
    userInfoView_->setBackgroundColor(Color::whiteColor());
    setView(userInfoView_);
}

void DVYUserInfoViewController::setUser(const std::shared_ptr<LYUser>& user) {
    if (user == user_) return;
    user_ = user;
    userInfoView_->setUser(user);
}

void DVYUserInfoViewController::okButtonPressed(Button&) { dismissViewController(true); }

DVYUserInfoController& DVYUserInfoController::sharedController() {
    static DVYUserInfoController controller;
    return controller;
}

void DVYUserInfoController::presentUserInfoForUser(const std::shared_ptr<LYUser>& user) {
    DVYPopUpController::sharedInstance().showPopUp(2, user, nullptr);
}
