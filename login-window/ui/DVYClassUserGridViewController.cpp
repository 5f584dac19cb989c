#include "DVYClassUserGridViewController.h"

#include "DVYUIUpdateSupport.h"
#include "DVYUserGridViewCell.h"
#include "Users/UMUserManager.h"

std::shared_ptr<DVYClassUserGridViewController> DVYClassUserGridViewController::make() {
    return std::make_shared<DVYClassUserGridViewController>();
}

void DVYClassUserGridViewController::viewDidLoad() {
    DVYUserGridViewController::viewDidLoad();
    view()->setAccessibilityIdentifier("DVYClassUserGridView");
}

void DVYClassUserGridViewController::configureCell(DVYUserGridViewCell& cell) {
    cell.setClassID(classID_);
    cell.setEnableEnglishLocaleNaming(enableEnglishLocaleNaming_);
}

bool DVYClassUserGridViewController::shouldStartLoginForUser(const LYUser& user) {
    const bool known = userExists_ ? userExists_(user.username()) : vorn::UMUserManager::sharedManager()->userExists(user.username());
    return known || !DVYUIUpdateSupport::sharedInstance().presentUserLimitIsReachedAlertIfNeeded();
}
