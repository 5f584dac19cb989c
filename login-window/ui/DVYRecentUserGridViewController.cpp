#include "DVYRecentUserGridViewController.h"

#include "DVYSetupController.h"
#include "DVYUIUpdateSupport.h"

std::shared_ptr<DVYRecentUserGridViewController> DVYRecentUserGridViewController::make() {
    return std::make_shared<DVYRecentUserGridViewController>();
}

void DVYRecentUserGridViewController::update() { setUsers(DVYSetupController::sharedController().recentUsers()); }

void DVYRecentUserGridViewController::bottomLeftVibrantButtonTapped() {
    if (DVYUIUpdateSupport::sharedInstance().presentUserLimitIsReachedAlertIfNeeded()) return;
    DVYUserGridViewController::bottomLeftVibrantButtonTapped();
}

void DVYRecentUserGridViewController::viewDidLoad() {
    DVYUserGridViewController::viewDidLoad();
    view()->setAccessibilityIdentifier("DVYRecentUserGridView");
}

void DVYRecentUserGridViewController::viewWillAppear(bool animated) {
    DVYUserGridViewController::viewWillAppear(animated);
    DVYSetupController::sharedController().updateRecentUsersViewController(std::dynamic_pointer_cast<DVYNavigationViewControllerProtocol>(shared_from_this()));
}
