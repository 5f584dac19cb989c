// Presses of the home button, as in-app notifications for the tap types
// that are activated: 0 single tap, 1 double tap, 2 long press.
//
//   auto& home = DVYHomeButtonController::sharedController();
//   home.activateTapType(1);   // "DVYHomeButtonDoubleTapNofication" on each double press
//
// It consumes home-button presses (kind 1, priority 100) for as long as it lives.
// Notifications are posted on the thread the press arrives on.
#pragma once

#include "Deckhall/DKHardwareButtonService.h"

#include <atomic>
#include <memory>

inline constexpr const char* DVYHomeButtonSingleTapNofication = "DVYHomeButtonSingleTapNofication";
inline constexpr const char* DVYHomeButtonDoubleTapNofication = "DVYHomeButtonDoubleTapNofication";
inline constexpr const char* DVYHomeButtonLongPressNofication = "DVYHomeButtonLongPressNofication";

class DVYHomeButtonController final : public DKHardwareButtonEventConsumer,
                                      public std::enable_shared_from_this<DVYHomeButtonController> {
public:
    static DVYHomeButtonController& sharedController();
    // A controller that begins consuming home presses at once (tests make their own).
    static std::shared_ptr<DVYHomeButtonController> make();

    void activateTapType(std::int64_t type);
    void deactivateTapType(std::int64_t type);
    bool singleTapActivated() const { return flags_[0]; }
    bool doubleTapActivated() const { return flags_[1]; }
    bool longPressActivated() const { return flags_[2]; }
    // The test mode's other Wi-Fi picker trigger: a single press posts the double-tap notification.
    void setSinglePressPostsDoubleTap(bool posts) { singlePressPostsDoubleTap_ = posts; }

    void consumeSinglePressUpForButtonKind(std::int64_t kind) override;
    void consumeDoublePressDownForButtonKind(std::int64_t kind) override;
    void consumeLongPressForButtonKind(std::int64_t kind) override;

private:
    std::atomic<bool> flags_[3] = {false, false, false};
    std::atomic<bool> singlePressPostsDoubleTap_{false};
    std::shared_ptr<DKHardwareButtonAssertion> assertion_;  // kept: consumption lasts while the controller does
};
