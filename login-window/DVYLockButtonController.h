// The lock button's double press, for devices without a home button.
//
//   DVYLockButtonController::sharedInstance().startConsumingLockButtonDoublePressEventWithAction([] { showWiFiPicker(); });
//
// Without that call the lock button is not consumed. The block runs on the press's thread.
#pragma once

#include "Deckhall/DKHardwareButtonService.h"

#include <functional>
#include <memory>
#include <mutex>

class DVYLockButtonController final : public DKHardwareButtonEventConsumer,
                                      public std::enable_shared_from_this<DVYLockButtonController> {
public:
    static DVYLockButtonController& sharedInstance();
    static std::shared_ptr<DVYLockButtonController> make();

    // Begins consuming lock presses (kind 2, priority 100); each double press runs the block.
    void startConsumingLockButtonDoublePressEventWithAction(std::function<void()> action);
    void consumeDoublePressUpForButtonKind(std::int64_t kind) override;

private:
    std::mutex mutex_;
    std::function<void()> actionBlock_;
    std::shared_ptr<DKHardwareButtonAssertion> assertion_;
};
