#include "Media/KeepAliveController.h"

#include "Media/CaptureController.h"

namespace vorn {

std::shared_ptr<KeepAliveController> KeepAliveController::make(std::shared_ptr<CaptureController> captureController) {
    if (captureController && !captureController->isRunning()) captureController->startRunning();
    return std::make_shared<KeepAliveController>(captureController);
}

KeepAliveController::KeepAliveController(std::weak_ptr<CaptureController> captureController)
    : captureController_(std::move(captureController)) {}

KeepAliveController::~KeepAliveController() = default;

}  // namespace vorn
