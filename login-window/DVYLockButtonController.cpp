#include "DVYLockButtonController.h"

#include "DVYLog.h"

DVYLockButtonController& DVYLockButtonController::sharedInstance() {
    static const auto controller = make();
    return *controller;
}

std::shared_ptr<DVYLockButtonController> DVYLockButtonController::make() { return std::make_shared<DVYLockButtonController>(); }

void DVYLockButtonController::startConsumingLockButtonDoublePressEventWithAction(std::function<void()> action) {
    DVYLog().notice("Doorvey start consuming lock button press event");
    DKHardwareButtonService::sharedInstance().startListeningForSystemPresses();
    auto assertion = DKHardwareButtonService::sharedInstance().beginConsumingPressesForButtonKind(
        kDKButtonKindLock, std::weak_ptr<DKHardwareButtonEventConsumer>(weak_from_this()), 100);
    std::lock_guard lock(mutex_);
    assertion_ = std::move(assertion);
    actionBlock_ = std::move(action);
}

void DVYLockButtonController::consumeDoublePressUpForButtonKind(std::int64_t kind) {
    if (kind != kDKButtonKindLock) return;
    DVYLog(DVYLogCategory::UIBehavior).notice("Lock button double tapped");
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        action = actionBlock_;
    }
    if (action) action();
}
