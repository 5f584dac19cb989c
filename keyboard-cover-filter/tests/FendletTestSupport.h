// Frames for the filter's tests: contacts placed in surface units on a
// 1000 x 500 surface (100 x 50 mm), y measured as the pipeline measures it.
#pragma once

#include "HID/HIDEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fendlet::testing {

inline constexpr float kWidth = 1000;
inline constexpr float kHeight = 500;
inline constexpr std::uint64_t kMs = 1000000;  // ticks of the default timebase (1/1: nanoseconds)

struct Touch {
    int index;
    float x, y;
    bool touching = true;
    bool palm = false;
    std::int64_t mask = 4;
};

inline std::shared_ptr<vorn::HIDEvent> contact(std::uint64_t t, const Touch& c) {
    using namespace vorn;
    auto child = HIDEvent::digitizerEvent(t, c.palm ? HIDTransducerType::Hand : HIDTransducerType::Finger);
    child->setIntegerValue(c.index, HIDField::DigitizerIndex);
    child->setIntegerValue(std::int64_t{c.index} + 2, HIDField::DigitizerIdentity);
    child->setDoubleValue(c.x / kWidth, HIDField::DigitizerX);
    child->setDoubleValue(1.0 - c.y / kHeight, HIDField::DigitizerY);
    child->setIntegerValue(c.touching ? 1 : 0, HIDField::DigitizerTouch);
    child->setIntegerValue(c.mask, HIDField::DigitizerEventMask);
    return child;
}

inline std::shared_ptr<vorn::HIDEvent> frame(std::uint64_t t, const std::vector<Touch>& touches, int buttons = 0,
                                             std::int64_t mask = 4) {
    using namespace vorn;
    auto f = HIDEvent::digitizerEvent(t, HIDTransducerType::Hand);
    bool any = false;
    for (const Touch& c : touches) {
        f->appendEvent(contact(t, c));
        any = any || c.touching;
    }
    f->setIntegerValue(buttons, HIDField::DigitizerButtonMask);
    f->setIntegerValue(mask, HIDField::DigitizerEventMask);
    f->setIntegerValue(any ? 1 : 0, HIDField::DigitizerTouch);
    return f;
}

// The children of an event of one type, in order.
inline std::vector<std::shared_ptr<vorn::HIDEvent>> childrenOfType(const vorn::HIDEvent& e, vorn::HIDEventType type) {
    std::vector<std::shared_ptr<vorn::HIDEvent>> out;
    for (const auto& c : e.children())
        if (c->type() == type) out.push_back(c);
    return out;
}

}  // namespace fendlet::testing
