#include "DVYPopUpScreens.h"

#include "DVYPerformanceTestHintViewController.h"
#include "DVYManagedDevicesViewController.h"
#include "DVYPopUpController.h"
#include "DVYPrivacyView.h"
#include "DVYUserInfoViewController.h"

void DVYInstallPopUpScreens() {
    auto& popUps = DVYPopUpController::sharedInstance();
    popUps.setScreenFactory(1, [](const std::shared_ptr<LYUser>&) -> std::shared_ptr<vorn::ui::ViewController> {
        return DVYManagedDevicesNavigationController::make(DVYOrganizationName());
    });
    popUps.setScreenFactory(2, [](const std::shared_ptr<LYUser>& user) -> std::shared_ptr<vorn::ui::ViewController> {
        auto screen = std::make_shared<DVYUserInfoViewController>();
        screen->setUser(user);
        return screen;
    });
    popUps.setScreenFactory(3, [](const std::shared_ptr<LYUser>&) -> std::shared_ptr<vorn::ui::ViewController> {
        return std::make_shared<DVYPerformanceTestHintViewController>();
    });
}
