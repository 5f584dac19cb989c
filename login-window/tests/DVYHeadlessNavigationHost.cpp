#include "DVYHeadlessNavigationHost.h"

#include "DVYLog.h"

void DVYHeadlessNavigationHost::show(const DVYScreen& from, const DVYScreen& to, bool animated) {
    ++stackChanges_;
    if (!to || from == to) return;
    DVYUIUpdateSupport::sharedInstance().willShowViewController(to, animated);
    DVYLog(DVYLogCategory::UIBehavior).notice("Showing %{public}s", to->screenName().c_str());
}

void DVYHeadlessNavigationHost::setViewControllers(const DVYScreenStack& stack, bool animated) {
    DVYScreen from = topViewController();
    lastWasPop_ = false;
    disappearing_ = from;
    stack_ = stack;
    show(from, topViewController(), animated);
}

void DVYHeadlessNavigationHost::pushViewController(const DVYScreen& screen, bool animated, std::function<void()> didAppear) {
    DVYScreen from = topViewController();
    lastWasPop_ = false;
    disappearing_ = from;
    stack_.push_back(screen);
    show(from, screen, animated);
    if (didAppear) didAppear();
}

void DVYHeadlessNavigationHost::presentAlert(const std::string& title, const std::string& message, bool) {
    DVYLog(DVYLogCategory::UIBehavior).notice("Alert: %{public}s: %{public}s", title.c_str(), message.c_str());
}
