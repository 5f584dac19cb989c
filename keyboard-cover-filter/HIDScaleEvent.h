// Creation of the scale, rotation and stateful button events that the filter
// emits. A stateful button event carries its mask, the number of its lowest
// pressed button and whether any button is down.
//
//   auto press = HIDScaleEvent::statefulButtonEvent(ts, 1, 0);   // number 1, state 1
//   HIDScaleEvent::setStatefulButtonMask(*press, 0);            // the release
#pragma once

#include "HID/HIDEvent.h"

#include <cstdint>
#include <memory>

namespace fendlet {

class HIDScaleEvent {
public:
    static std::shared_ptr<vorn::HIDEvent> scaleEvent(std::uint64_t timestamp, double x, double y, double z,
                                                      std::uint32_t options);
    static std::shared_ptr<vorn::HIDEvent> rotationEvent(std::uint64_t timestamp, double x, double y, double z,
                                                         std::uint32_t options);
    static std::shared_ptr<vorn::HIDEvent> statefulButtonEvent(std::uint64_t timestamp, std::uint32_t buttonMask,
                                                               std::uint32_t options);
    static void setStatefulButtonMask(vorn::HIDEvent& event, std::uint32_t mask);
};

}  // namespace fendlet
