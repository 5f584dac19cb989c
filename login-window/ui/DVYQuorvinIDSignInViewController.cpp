#include "DVYQuorvinIDSignInViewController.h"

#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYNavigationHost.h"
#include "DVYRosterhub.h"
#include "DVYSetupController.h"
#include "DVYTemporarySessionSupport.h"
#include "DVYUIStyle.h"
#include "DVYUserLoginPasswordViewController.h"
#include "UI/EditMenu.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

namespace {

constexpr double kTableTop = 20;
constexpr double kFieldGap = 20;
constexpr double kFieldTrailingInset = 15;
constexpr const char* kPlaceholder = "name@school.example";

// The row: the label's text, then the field from its trailing edge to near
// the row's end, on the label's baseline. Mirrors for right-to-left.
class DVYUsernameCell final : public TableViewCell {
public:
    DVYUsernameCell() : TableViewCell(TableViewCellStyle::Value1, "DVYUsernameCell") {}
    std::shared_ptr<View> field;
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        if (!field) return;
        auto& label = *textLabel();
        label.sizeToFit();
        const Rect content = contentView()->bounds();
        const Size fitted = label.frame().size;
        const bool rtl = DVYIsRightToLeft();
        const double labelX = rtl ? content.width() - kFieldTrailingInset - fitted.width : kFieldTrailingInset;
        label.setFrame(Rect(labelX, (content.height() - fitted.height) / 2, fitted.width, fitted.height));
        const double fieldWidth = std::max(0.0, content.width() - fitted.width - kFieldGap - 2 * kFieldTrailingInset);
        const double fieldX = rtl ? kFieldTrailingInset : label.frame().maxX() + kFieldGap;
        field->setFrame(Rect(fieldX, label.frame().y(), fieldWidth, fitted.height));
    }
};

std::string trimmedSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool DVYUsernameTextField::canPerformEditAction(EditAction action) const {
    switch (action) {
    case EditAction::Copy:
    case EditAction::SelectAll:
        return hasText();
    case EditAction::Paste:
        return Pasteboard::general().string().has_value();
    case EditAction::Cut:
    case EditAction::Delete:
        return false;
    }
    return false;
}

DVYQuorvinIDSignInViewController::DVYQuorvinIDSignInViewController(DVYAuthenticationController* authentication)
    : DVYMajorViewController("DVYQuorvinIDSignInViewController"), authentication_(authentication) {}

DVYAuthenticationController& DVYQuorvinIDSignInViewController::authentication() const {
    return authentication_ ? *authentication_ : DVYAuthenticationController::sharedController();
}

const std::shared_ptr<TableView>& DVYQuorvinIDSignInViewController::tableView() {
    if (!tableView_) {
        tableView_ = std::make_shared<TableView>(TableViewStyle::Plain);
        tableView_->setBackgroundColor(Color::clear());
        tableView_->setClipsToBounds(false);
        tableView_->setScrollEnabled(false);
        tableView_->allowsSelection = false;
        tableView_->setAccessibilityIdentifier("DVYQuorvinIDSignInTable");
        auto self = std::dynamic_pointer_cast<DVYQuorvinIDSignInViewController>(shared_from_this());
        tableView_->setDataSource(self);
        tableView_->setTableDelegate(self);
    }
    return tableView_;
}

const std::shared_ptr<DVYPaneHeaderView>& DVYQuorvinIDSignInViewController::headerView() {
    if (!headerView_) headerView_ = std::make_shared<DVYPaneHeaderView>();
    return headerView_;
}

const std::shared_ptr<TableViewCell>& DVYQuorvinIDSignInViewController::usernameCell() {
    if (!usernameCell_) {
        DVYStyle& style = DVYStyle::sharedStyle();
        auto cell = std::make_shared<DVYUsernameCell>();
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(Color::clear());
        cell->contentView()->setBackgroundColor(Color::clear());
        cell->textLabel()->setText(DVYLocalizedString("QUORVIN_ID_LABEL"));
        cell->textLabel()->setFont(DVYUIFont(style.tableCellFont()));
        cell->textLabel()->setTextColor(DVYUIColor(style.overallTextColor()));
        cell->field = usernameField();
        cell->contentView()->addSubview(usernameField());
        usernameCell_ = cell;
    }
    return usernameCell_;
}

const std::shared_ptr<DVYUsernameTextField>& DVYQuorvinIDSignInViewController::usernameField() {
    if (!usernameField_) {
        DVYStyle& style = DVYStyle::sharedStyle();
        usernameField_ = std::make_shared<DVYUsernameTextField>();
        usernameField_->setPlaceholder(kPlaceholder);
        usernameField_->setPlaceholderColor(DVYUIColor(style.secondaryColor()).withAlpha(0.5));
        TextInputTraits traits = usernameField_->textInputTraits();
        traits.autocorrectionType = AutocorrectionType::No;
        traits.autocapitalizationType = AutocapitalizationType::None;
        traits.spellChecking = false;
        traits.keyboardType = KeyboardType::EmailAddress;
        traits.enablesReturnKeyAutomatically = true;
        usernameField_->setTextInputTraits(traits);
        usernameField_->setFont(DVYUIFont(style.tableCellFont()));
        usernameField_->setTextColor(DVYUIColor(style.overallTextColor()));
        usernameField_->setTintColor(DVYUIColor(style.overallTextColor()));
        usernameField_->setAccessibilityIdentifier("DVYUsernameField");
        usernameField_->setDelegate(std::dynamic_pointer_cast<DVYQuorvinIDSignInViewController>(shared_from_this()));
    }
    return usernameField_;
}

const std::shared_ptr<DVYPaneFooterView>& DVYQuorvinIDSignInViewController::footerView() {
    if (!footerView_) {
        footerView_ = std::make_shared<DVYPaneFooterView>(Rect());
        footerView_->setAutoresizingMask(AutoresizingFlexibleWidth);
        footerView_->setBackgroundColor(Color::clear());
        footerView_->setDelegate(std::dynamic_pointer_cast<DVYQuorvinIDSignInViewController>(shared_from_this()));
        footerView_->sizeToFit();
    }
    return footerView_;
}

int DVYQuorvinIDSignInViewController::viewType() const {
    if (DVYSetupController::sharedController().hasRecentUsers()) return 1;
    auto& hub = DVYRosterhub::sharedInstance();
    return hub.hasClasses() || hub.hasStudents() ? 2 : 0;
}

void DVYQuorvinIDSignInViewController::setUsername(const std::string& username) { usernameField()->setText(username); }

void DVYQuorvinIDSignInViewController::viewDidLoad() {
    DVYMajorViewController::viewDidLoad();
    view()->setBackgroundColor(Color::clear());
    view()->setAccessibilityIdentifier("DVYQuorvinIDSignInView");
    setHeaderTitle();
    view()->addSubview(tableView());
    tableView()->setTableHeaderView(headerView());
    tableView()->setTableFooterView(footerView());
    privacyView_ = DVYPrivacyView::defaultPrivacyView();
    view()->addSubview(privacyView_);
}

void DVYQuorvinIDSignInViewController::viewWillAppear(bool animated) {
    usernameField()->setText({});
    footerView()->setSignInButtonEnabled(false);
    DVYMajorViewController::viewWillAppear(animated);
}

void DVYQuorvinIDSignInViewController::viewDidDisappear(bool animated) {
    DVYMajorViewController::viewDidDisappear(animated);
    usernameField()->setText({});
}

void DVYQuorvinIDSignInViewController::viewDidLayoutSubviews() {
    DVYStyle& style = DVYStyle::sharedStyle();
    const Rect bounds = view()->bounds();
    const double width = std::min(style.fixedWidthForClassTable(), bounds.width());
    const double height = std::max(0.0, bounds.height() - kTableTop - style.bottomInset());
    tableView()->setFrame(Rect((bounds.width() - width) / 2, kTableTop, width, height));
    TableView& table = *tableView();
    headerView()->setFrame(Rect(0, 0, width, heightForHeaderInTableView(table)));
    footerView()->setFrame(Rect(0, 0, width, heightForFooterInTableView(table)));
    table.setTableHeaderView(headerView());
    table.setTableFooterView(footerView());
    if (privacyView_) privacyView_->setFrame(DVYPrivacyView::bottomCenterFrameForPrivacyView(*privacyView_, *view()));
    DVYMajorViewController::viewDidLayoutSubviews();
}

std::int64_t DVYQuorvinIDSignInViewController::preferredStatusBarStyle() const { return DVYStyle::sharedStyle().statusBarStyle(); }

std::optional<std::string> DVYQuorvinIDSignInViewController::titleForBottomLeftVibrantButton() const {
    switch (viewType()) {
    case 1: return DVYLocalizedString("RECENTS_BUTTON_TITLE");
    case 2: return DVYLocalizedString("CLASS_ROSTER_BUTTON_TITLE");
    default: return std::string();
    }
}

void DVYQuorvinIDSignInViewController::bottomLeftVibrantButtonTapped() {
    DVYScreen screen = DVYSetupController::sharedController().viewControllerOnTopOfRootViewController();
    auto* host = dynamic_cast<DVYNavigationHost*>(navigationController());
    if (screen && host) host->pushViewController(screen, true, {});
}

bool DVYQuorvinIDSignInViewController::shouldShowBottomRightVibrantButton() const {
    return DVYTemporarySessionSupport::sharedInstance().isTemporarySessionAllowed();
}

std::optional<std::string> DVYQuorvinIDSignInViewController::titleForBottomRightVibrantButton() const { return DVYLocalizedString("GUEST"); }

std::shared_ptr<TableViewCell> DVYQuorvinIDSignInViewController::cellForRow(TableView&, IndexPath) { return usernameCell(); }

double DVYQuorvinIDSignInViewController::heightForRow(TableView&, IndexPath) { return DVYStyle::sharedStyle().singleLineCellHeightForTable(); }

void DVYQuorvinIDSignInViewController::willDisplayCell(TableView&, TableViewCell& cell, IndexPath) {
    const DVYEdgeInsets inset = DVYStyle::sharedStyle().tableViewSeperatorInset();
    cell.setBackgroundColor(Color::clear());
    cell.separatorInset = EdgeInsets{inset.top, inset.left, inset.bottom, inset.right};
}

double DVYQuorvinIDSignInViewController::heightForHeaderInTableView(TableView& table) const {
    if (!headerView_) return 0;
    return headerView_->sizeThatFits({table.bounds().width(), std::numeric_limits<double>::max()}).height;
}

std::shared_ptr<View> DVYQuorvinIDSignInViewController::viewForFooterInTableView(TableView&) { return footerView(); }

double DVYQuorvinIDSignInViewController::heightForFooterInTableView(TableView& table) {
    return footerView()->sizeThatFits({table.bounds().width(), 0}).height;
}

bool DVYQuorvinIDSignInViewController::textFieldShouldReturn(TextField&) {
    fetchAuthMode();
    return true;
}

void DVYQuorvinIDSignInViewController::textFieldDidBeginEditing(TextField& field) {
    if (field.hasText()) footerView()->setSignInButtonEnabled(true);
}

bool DVYQuorvinIDSignInViewController::textFieldShouldChangeCharacters(TextField& field, std::size_t location, std::size_t length,
                                                                       const std::string& replacement) {
    const bool clearsAll = location == 0 && length == field.text().size() && replacement.empty();
    footerView()->setSignInButtonEnabled(!clearsAll);
    return true;
}

void DVYQuorvinIDSignInViewController::authenticationCanceled() {
    if (usernameField()->hasText()) footerView()->setSignInButtonEnabled(true);
}

void DVYQuorvinIDSignInViewController::fetchAuthMode() {
    DVYLog(DVYLogCategory::Auth).info("Fetching authentication mode.");
    usernameField()->resignFirstResponder();
    footerView()->setSignInButtonEnabled(false);
    DVYAuthenticationController& flow = authentication();
    flow.setDelegate(std::dynamic_pointer_cast<DVYQuorvinIDSignInViewController>(shared_from_this()));
    const std::string username = trimmedSpacesAndTabs(usernameField()->text());
    auto user = DVYRosterhub::sharedInstance().studentForUsername(username);
    if (!user) {
        user = LYUser::make();
        user->setUsername(username);
    }
    if (auto device = flow.deviceUserForUsername(username)) user->updateFromPlatformUser(*device);
    if (auto error = flow.startLoginFlowForUser(*user)) {
        // Not an account name: nothing was asked; say so and let the student correct it.
        DVYLog(DVYLogCategory::Auth).error("Not an account name: %{private}@", username);
        if (auto* host = dynamic_cast<DVYNavigationHost*>(navigationController()))
            host->presentAlert("", flow.errorMessageForError(*error).value_or(DVYLocalizedString("INVALID_ACCOUNT_NAME")), true);
        authenticationCanceled();
    }
}

void DVYQuorvinIDSignInViewController::presentPasscodeViewControllerForUser(const vorn::UMUser& user,
                                                                           std::function<void()> passcodeViewDidAppearAction,
                                                                           std::function<void()> passcodeCanceledAction,
                                                                           EnteredAction passcodeEnteredAction) {
    DVYUserLoginPasswordViewController::presentForPlatformUser(navigationController(), user, std::move(passcodeViewDidAppearAction),
                                                               std::move(passcodeCanceledAction), std::move(passcodeEnteredAction));
}

void DVYQuorvinIDSignInViewController::setHeaderTitle() {
    DVYPaneHeaderView& header = *headerView();
    header.setBackgroundColor(Color::clear());
    header.setEnableBottomSeperator(true);
    const std::string school = DVYRosterhub::sharedInstance().schoolName();
    if (!school.empty()) header.setTitle(school);
    header.setSubtitle(DVYLocalizedString("SIGN_IN_PROMPT"));
    header.subtitleLabel().setFont(Font::systemFont(20));
    header.subtitleLabel().setTextAlignment(TextAlignment::Center);
}
