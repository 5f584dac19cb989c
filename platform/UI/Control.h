// The base of buttons, switches, text fields and key-input controls: states
// (enabled, selected, highlighted), touch tracking and target-action by
// control-event bits, with the platform's values.
//
//   auto token = button->addAction([](Control& c) { ... }, ControlEvent::TouchUpInside);
//   button->removeAction(token);
//
// Actions run on the main thread, in the order they were added.
#pragma once

#include "UI/View.h"

#include <cstdint>
#include <functional>

namespace vorn::ui {

namespace ControlEvent {
inline constexpr std::uint32_t TouchDown = 1u << 0;
inline constexpr std::uint32_t TouchDownRepeat = 1u << 1;
inline constexpr std::uint32_t TouchDragInside = 1u << 2;
inline constexpr std::uint32_t TouchDragOutside = 1u << 3;
inline constexpr std::uint32_t TouchDragEnter = 1u << 4;
inline constexpr std::uint32_t TouchDragExit = 1u << 5;
inline constexpr std::uint32_t TouchUpInside = 1u << 6;
inline constexpr std::uint32_t TouchUpOutside = 1u << 7;
inline constexpr std::uint32_t TouchCancel = 1u << 8;
inline constexpr std::uint32_t ValueChanged = 1u << 12;
inline constexpr std::uint32_t PrimaryActionTriggered = 1u << 13;
inline constexpr std::uint32_t EditingDidBegin = 1u << 16;
inline constexpr std::uint32_t EditingChanged = 1u << 17;
inline constexpr std::uint32_t EditingDidEnd = 1u << 18;
inline constexpr std::uint32_t EditingDidEndOnExit = 1u << 19;
inline constexpr std::uint32_t AllTouchEvents = 0x0FFFu;
inline constexpr std::uint32_t AllEditingEvents = 0x000F0000u;
inline constexpr std::uint32_t ApplicationReserved = 0x0F000000u;  // bits for the app's own events
inline constexpr std::uint32_t SystemReserved = 0xF0000000u;
inline constexpr std::uint32_t AllEvents = 0xFFFFFFFFu;
}  // namespace ControlEvent

enum ControlState : unsigned { ControlStateNormal = 0, ControlStateHighlighted = 1, ControlStateDisabled = 2, ControlStateSelected = 4 };

class Control : public View {
public:
    using Action = std::function<void(Control&)>;
    using View::View;

    std::uint64_t addAction(Action action, std::uint32_t events);
    void removeAction(std::uint64_t token);
    void removeAllActions();
    std::uint32_t allControlEvents() const;
    void sendActions(std::uint32_t events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    bool isControl() const override { return true; }
    bool handlesTouches() const override { return enabled_; }
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;
    bool accessibilityActivate() override;
    std::uint64_t accessibilityTraits() const override;

protected:
    // Called at the end of a touch that ended inside (after TouchUpInside).
    virtual void didTapInside() {}
    // Sent with TouchUpInside (a button's primary action).
    virtual std::uint32_t primaryActionEvents() const { return 0; }
    virtual double trackingSlop() const { return 70; }  // how far outside still counts as inside

private:
    bool inside(const Touch& touch) const;
    struct Target {
        std::uint64_t token;
        std::uint32_t events;
        Action action;
    };
    std::vector<Target> targets_;
    std::uint64_t nextToken_ = 1;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false;
};

}  // namespace vorn::ui
