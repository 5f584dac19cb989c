#include "UI/Control.h"

namespace vorn::ui {

std::uint64_t Control::addAction(Action action, std::uint32_t events) {
    if (!action || events == 0) return 0;
    std::uint64_t token = nextToken_++;
    targets_.push_back(Target{token, events, std::move(action)});
    return token;
}

void Control::removeAction(std::uint64_t token) {
    std::erase_if(targets_, [token](const Target& t) { return t.token == token; });
}

void Control::removeAllActions() { targets_.clear(); }

std::uint32_t Control::allControlEvents() const {
    std::uint32_t all = 0;
    for (auto& t : targets_) all |= t.events;
    return all;
}

void Control::sendActions(std::uint32_t events) {
    auto keep = shared_from_this();
    auto targets = targets_;
    for (auto& t : targets)
        if (t.events & events) t.action(*this);
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) highlighted_ = false;
    setNeedsDisplay();
}

void Control::setSelected(bool selected) {
    selected_ = selected;
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

bool Control::inside(const Touch& touch) const {
    Rect r = frameInWindow();
    double slop = trackingSlop();
    return r.inset(-slop, -slop).contains(touch.locationInWindow);
}

void Control::touchesBegan(const std::vector<Touch>& touches) {
    if (!enabled_ || touches.empty() || tracking_) return;
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const std::vector<Touch>& touches) {
    if (!tracking_ || touches.empty()) return;
    bool now = inside(touches.front());
    std::uint32_t events = now ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    if (now != touchInside_) events |= now ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    touchInside_ = now;
    setHighlighted(now);
    sendActions(events);
}

void Control::touchesEnded(const std::vector<Touch>& touches) {
    if (!tracking_) return;
    tracking_ = false;
    bool in = touches.empty() ? touchInside_ : inside(touches.front());
    touchInside_ = false;
    setHighlighted(false);
    if (in) {
        didTapInside();
        sendActions(ControlEvent::TouchUpInside | primaryActionEvents());
    } else {
        sendActions(ControlEvent::TouchUpOutside);
    }
}

void Control::touchesCancelled(const std::vector<Touch>&) {
    if (!tracking_) return;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

bool Control::accessibilityActivate() {
    if (!enabled_) return false;
    didTapInside();
    sendActions(ControlEvent::TouchUpInside | primaryActionEvents());
    return true;
}

std::uint64_t Control::accessibilityTraits() const {
    return View::accessibilityTraits() | (enabled_ ? 0 : AccessibilityTrait::NotEnabled);
}

}  // namespace vorn::ui
