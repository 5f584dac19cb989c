#include "DVYWindowScreens.h"

#include "DVYQuorvinIDSignInViewController.h"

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
