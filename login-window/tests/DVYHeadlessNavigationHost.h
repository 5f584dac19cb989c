// A navigation host without a window, for tests that only look at the
// stack: keeps it, tells the gate each screen that shows, and logs it.
#pragma once

#include "DVYNavigationHost.h"
#include "DVYUIUpdateSupport.h"

class DVYHeadlessNavigationHost final : public DVYNavigationHost {
public:
    void setViewControllers(const DVYScreenStack& stack, bool animated) override;
    void pushViewController(const DVYScreen& screen, bool animated, std::function<void()> didAppear) override;
    DVYScreen topViewController() const override { return stack_.empty() ? nullptr : stack_.back(); }
    bool lastOperationWasPop() const override { return lastWasPop_; }
    DVYScreen disappearingViewController() const override { return disappearing_; }
    void setWindowUserInteractionEnabled(bool enabled) override { userInteractionEnabled_ = enabled; }
    void presentAlert(const std::string& title, const std::string& message, bool animated) override;
    void presentAlertWithOKAction(const std::string& title, const std::string& message, bool animated, std::function<void()> ok) override {
        presentAlert(title, message, animated);
        okActions.push_back(std::move(ok));
    }
    std::vector<std::function<void()>> okActions;  // a test taps OK by running one

    const DVYScreenStack& stack() const { return stack_; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    int stackChanges() const { return stackChanges_; }

private:
    void show(const DVYScreen& from, const DVYScreen& to, bool animated);
    DVYScreenStack stack_;
    DVYScreen disappearing_;
    bool lastWasPop_ = false;
    bool userInteractionEnabled_ = true;
    int stackChanges_ = 0;
};
