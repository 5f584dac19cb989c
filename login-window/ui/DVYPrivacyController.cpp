#include "DVYPrivacyController.h"

#include "DVYPopUpController.h"

std::shared_ptr<DVYPrivacyController> DVYPrivacyController::sharedController() {
    static const auto controller = std::make_shared<DVYPrivacyController>();
    return controller;
}

void DVYPrivacyController::moreInfoButtonPressed(vorn::ui::Button&) { DVYPopUpController::sharedInstance().showPopUp(1, nullptr, nullptr); }
