#include "DVYPopUpController.h"

#include "DVYLog.h"
#include "DVYNavigationController.h"
#include "DVYUIUpdateSupport.h"
#include "DVYWiFiController.h"

namespace {
const vorn::Logger& ui() { return DVYLog(DVYLogCategory::UIBehavior); }
}  // namespace

DVYPopUpController& DVYPopUpController::sharedInstance() {
    static DVYPopUpController controller;
    return controller;
}

void DVYPopUpController::setScreenFactory(unsigned type, ScreenFactory factory) {
    if (type >= 1 && type <= 3) factories_[type] = std::move(factory);
}

void DVYPopUpController::showPopUp(unsigned type, std::shared_ptr<LYUser> user, Completion completion) {
    // Every pop-up is refused while one is on screen, as the refusal's text says.
    const bool popUpOnScreen = navigation_ && navigation_->presentedViewController();
    if (DVYUIUpdateSupport::sharedInstance().isViewUpdateDisabled() || popUpOnScreen) {
        ui().notice("Can't present the pop up view because there is already a popover presented on the screen or view updates are disabled");
        return;
    }
    static const char* const texts[] = {"Presenting the WiFi Picker...", "Presenting the Privacy View...",
                                        "Presenting the User Info View...", "Presenting the perf test done view..."};
    if (type > 3) return;
    ui().notice("%s", texts[type]);
    if (type == 0) return presentWiFiPickerWithCompletionHandler(std::move(completion));
    const bool needsUser = type == 2;
    if (factories_[type] && navigation_ && (!needsUser || user))
        if (auto screen = factories_[type](user)) present(screen);
    if (type != 3 && completion) completion();
}

void DVYPopUpController::presentWiFiPickerWithCompletionHandler(Completion completion) {
    if (!navigation_ || navigation_->presentedViewController() || DVYUIUpdateSupport::sharedInstance().isWiFiPickerSuppressed()) {
        DVYLog().notice("There is already a pop up view on the screen or wifi picker is suppressed. WiFi picker can't be shown");
    } else {
        auto picker = DVYNavigationController::make();
        picker->setNavigationBarHidden(false);
        picker->setViewControllers({DVYWiFiController::sharedController().viewController()}, false);
        present(picker);
    }
    if (completion) completion();
}

void DVYPopUpController::present(const std::shared_ptr<vorn::ui::ViewController>& screen) {
    screen->setModalPresentationStyle(vorn::ui::ModalPresentationStyle::FormSheet);
    screen->setModalTransitionStyle(vorn::ui::ModalTransitionStyle::CrossDissolve);
    navigation_->presentViewController(screen, true);
}
