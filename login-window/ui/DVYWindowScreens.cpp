#include "DVYWindowScreens.h"

#include "DVYRosterhub.h"
#include "DVYTemporarySessionSupport.h"
#include "DVYUIStyle.h"
#include "Foundation/LocalizedStrings.h"
#include "UI/Label.h"

#include <unistd.h>

using namespace vorn::ui;

namespace {

void layoutHeader(DVYPaneHeaderView& header, View& view, double top = 0) {
    const Size size = header.sizeThatFits({view.bounds().width(), view.bounds().height()});
    header.setFrame(Rect(0, top, view.bounds().width(), size.height));
}

}  // namespace

DVYSignInRootViewController::DVYSignInRootViewController() : DVYMajorViewController("DVYSignInRootViewController") {}

void DVYSignInRootViewController::viewDidLoad() {
    header_ = std::make_shared<DVYPaneHeaderView>();
    view()->addSubview(header_);
}

void DVYSignInRootViewController::viewWillAppear(bool animated) {
    auto& hub = DVYRosterhub::sharedInstance();
    const std::string school = hub.schoolName();
    header_->setTitle(school.empty() ? DVYLocalizedString("SIGN_IN") : school);
    header_->setSubtitle(hub.hasClasses() ? DVYLocalizedString("CHOOSE_YOUR_CLASS") : DVYLocalizedString("SIGN_IN_WITH_ACCOUNT"));
    header_->setEnableBottomSeperator(hub.hasClasses());
    for (auto& row : rows_) row->removeFromSuperview();
    rows_.clear();
    DVYStyle& style = DVYStyle::sharedStyle();
    for (const auto& c : hub.classes()) {
        auto label = std::make_shared<Label>(c->className().empty() ? c->classID() : c->className());
        label->setFont(DVYUIFont(style.tableCellFont()));
        DVYApplyThemeToLabel(style, *label);
        label->setAccessibilityIdentifier("DVYClassRow." + c->classID());
        view()->addSubview(label);
        rows_.push_back(label);
    }
    DVYMajorViewController::viewWillAppear(animated);
}

void DVYSignInRootViewController::viewDidLayoutSubviews() {
    layoutHeader(*header_, *view());
    DVYStyle& style = DVYStyle::sharedStyle();
    const double width = std::max(0.0, style.fixedWidthForClassTable());
    const double x = (view()->bounds().width() - width) / 2 + style.tableViewContentInset().left;
    double y = header_->frame().maxY();
    for (auto& row : rows_) {
        row->setFrame(Rect(x, y, width - style.tableViewContentInset().left, style.singleLineCellHeightForTable()));
        y += style.singleLineCellHeightForTable();
    }
    DVYMajorViewController::viewDidLayoutSubviews();
}

bool DVYSignInRootViewController::shouldShowBottomLeftVibrantButton() const { return DVYRosterhub::sharedInstance().hasClasses(); }
bool DVYSignInRootViewController::shouldShowBottomRightVibrantButton() const {
    return DVYTemporarySessionSupport::sharedInstance().isTemporarySessionAllowed();
}
std::optional<std::string> DVYSignInRootViewController::titleForBottomLeftVibrantButton() const { return DVYLocalizedString("CLASSES"); }
std::optional<std::string> DVYSignInRootViewController::titleForBottomRightVibrantButton() const { return DVYLocalizedString("GUEST"); }

DVYAssignedUserWelcomeViewController::DVYAssignedUserWelcomeViewController(std::shared_ptr<LYUser> user)
    : DVYMajorViewController("DVYAssignedUserWelcomeViewController"), user_(std::move(user)) {}

void DVYAssignedUserWelcomeViewController::viewDidLoad() {
    header_ = std::make_shared<DVYPaneHeaderView>();
    header_->setTitle(user_ ? user_->displayName() : std::string());
    header_->setSubtitle(DVYLocalizedString("WELCOME_PRESS_HOME"));
    view()->addSubview(header_);
}

void DVYAssignedUserWelcomeViewController::viewDidLayoutSubviews() {
    layoutHeader(*header_, *view());
    DVYMajorViewController::viewDidLayoutSubviews();
}

DVYGettingReadyViewController::DVYGettingReadyViewController(std::int64_t titleType)
    : DVYViewController("DVYGettingReadyViewController"), titleType_(titleType) {}

void DVYGettingReadyViewController::viewDidLoad() {
    header_ = std::make_shared<DVYPaneHeaderView>();
    header_->setTitle(DVYLocalizedString(titleType_ == 1 ? "LOGGING_OUT" : "GETTING_READY"));
    view()->addSubview(header_);
}

void DVYGettingReadyViewController::viewDidLayoutSubviews() {
    const double top = view()->bounds().height() / 3;
    layoutHeader(*header_, *view(), top);
}

DVYScreenStack DVYWindowSetupController::viewControllerStack() { return {std::make_shared<DVYSignInRootViewController>()}; }

DVYScreenStack DVYWindowSetupController::viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>& user,
                                                                            const std::shared_ptr<const LYClass>&) {
    return {std::make_shared<DVYSignInRootViewController>(), std::make_shared<DVYAssignedUserWelcomeViewController>(user)};
}

DVYAlert DVYWindowSetupController::alertForUserLimitReached() {
    return {DVYLocalizedString("USER_LIMIT_REACHED_TITLE"), DVYLocalizedString("USER_LIMIT_REACHED_MESSAGE")};
}
