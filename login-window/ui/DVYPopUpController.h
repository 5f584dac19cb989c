// The one way to show a pop-up over the login window: 0 the Wi-Fi picker,
// 1 the managed-device explanation, 2 a user's information, 3 the
// performance-test hint; each as a form sheet with a cross-dissolve.
// Nothing is shown while view updates are held or while a pop-up is
// already on screen.
//
//   DVYPopUpController::sharedInstance().showPopUp(0, nullptr, nullptr);
//
// Main thread.
#pragma once

#include "Lobby/LYUser.h"
#include "UI/NavigationController.h"

#include <functional>
#include <memory>

class DVYPopUpController {
public:
    using Completion = std::function<void()>;
    using ScreenFactory = std::function<std::shared_ptr<vorn::ui::ViewController>(const std::shared_ptr<LYUser>&)>;

    static DVYPopUpController& sharedInstance();

    // The login window's navigation controller (the window sets it).
    void setNavigationController(vorn::ui::NavigationController* navigation) { navigation_ = navigation; }
    // The screens of types 1 to 3, once they exist; until then those types show nothing.
    void setScreenFactory(unsigned type, ScreenFactory factory);

    void showPopUp(unsigned type, std::shared_ptr<LYUser> user, Completion completion);
    void presentWiFiPickerWithCompletionHandler(Completion completion);

private:
    void present(const std::shared_ptr<vorn::ui::ViewController>& screen);
    vorn::ui::NavigationController* navigation_ = nullptr;
    ScreenFactory factories_[4];
};
