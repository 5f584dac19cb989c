#include "DVYHomeButtonController.h"

#include "DVYLog.h"
#include "Foundation/NotificationCenter.h"

namespace {
const vorn::Logger& ui() { return DVYLog(DVYLogCategory::UIBehavior); }
}  // namespace

DVYHomeButtonController& DVYHomeButtonController::sharedController() {
    static const auto controller = make();
    return *controller;
}

std::shared_ptr<DVYHomeButtonController> DVYHomeButtonController::make() {
    auto controller = std::make_shared<DVYHomeButtonController>();
    DKHardwareButtonService::sharedInstance().startListeningForSystemPresses();
    controller->assertion_ = DKHardwareButtonService::sharedInstance().beginConsumingPressesForButtonKind(
        kDKButtonKindHome, std::weak_ptr<DKHardwareButtonEventConsumer>(controller), 100);
    return controller;
}

void DVYHomeButtonController::activateTapType(std::int64_t type) {
    if (type >= 0 && type <= 2) flags_[type] = true;
}

void DVYHomeButtonController::deactivateTapType(std::int64_t type) {
    if (type >= 0 && type <= 2) flags_[type] = false;
}

void DVYHomeButtonController::consumeSinglePressUpForButtonKind(std::int64_t kind) {
    if (kind != kDKButtonKindHome || !flags_[0]) return;
    if (singlePressPostsDoubleTap_) {
        ui().notice("Home button double tap notification");
        vorn::NotificationCenter::defaultCenter().post(DVYHomeButtonDoubleTapNofication);
        return;
    }
    ui().notice("Home button single tap notification");
    vorn::NotificationCenter::defaultCenter().post(DVYHomeButtonSingleTapNofication);
}

void DVYHomeButtonController::consumeDoublePressDownForButtonKind(std::int64_t kind) {
    if (kind != kDKButtonKindHome || !flags_[1]) return;
    ui().notice("Home button double tap notification");
    vorn::NotificationCenter::defaultCenter().post(DVYHomeButtonDoubleTapNofication);
}

void DVYHomeButtonController::consumeLongPressForButtonKind(std::int64_t kind) {
    if (kind != kDKButtonKindHome || !flags_[2]) return;
    ui().notice("Home button long press notification");
    vorn::NotificationCenter::defaultCenter().post(DVYHomeButtonLongPressNofication);
}
