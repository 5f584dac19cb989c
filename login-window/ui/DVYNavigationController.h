// The login window's navigation controller: shows above the lock screen,
// a dark veil behind its screens, no navigation bar, and DVYUIUpdateSupport
// as its delegate (transitions and the screens' hooks). It is the
// navigation host the start-up and the gating drive.
#pragma once

#include "DVYNavigationHost.h"
#include "UI/NavigationController.h"

#include <functional>
#include <map>
#include <memory>

class DVYNavigationDelegate;

class DVYNavigationController : public vorn::ui::NavigationController, public DVYNavigationHost {
public:
    static std::shared_ptr<DVYNavigationController> make();
    void viewDidLoad() override;
    bool canShowWhileLocked() const override { return true; }

    // DVYNavigationHost
    void setViewControllers(const DVYScreenStack& stack, bool animated) override;
    void pushViewController(const DVYScreen& screen, bool animated, std::function<void()> didAppear) override;
    DVYScreen topViewController() const override;
    bool lastOperationWasPop() const override;
    DVYScreen disappearingViewController() const override;
    void setWindowUserInteractionEnabled(bool enabled) override;
    void presentAlert(const std::string& title, const std::string& message, bool animated) override;
    void presentAlertWithOKAction(const std::string& title, const std::string& message, bool animated, std::function<void()> ok) override;

protected:
    DVYNavigationController();
    // What make() sets up, for a subclass made otherwise.
    void setUpAsLoginNavigation();

private:
    friend class DVYNavigationDelegate;
    std::shared_ptr<DVYNavigationDelegate> delegate_;
};

// A UI screen for a screen of the stack choice that is not one (a stand-in's).
std::shared_ptr<vorn::ui::ViewController> DVYViewControllerForScreen(const DVYScreen& screen);
