#include "HIDScaleEvent.h"

#include "FendletLogging.h"

#include <bit>

namespace fendlet {

using vorn::HIDEvent;
namespace HIDField = vorn::HIDField;

std::shared_ptr<HIDEvent> HIDScaleEvent::scaleEvent(std::uint64_t timestamp, double x, double y, double z,
                                                    std::uint32_t options) {
    return HIDEvent::scaleEvent(timestamp, x, y, z, options);
}

std::shared_ptr<HIDEvent> HIDScaleEvent::rotationEvent(std::uint64_t timestamp, double x, double y, double z,
                                                       std::uint32_t options) {
    return HIDEvent::rotationEvent(timestamp, x, y, z, options);
}

std::shared_ptr<HIDEvent> HIDScaleEvent::statefulButtonEvent(std::uint64_t timestamp, std::uint32_t buttonMask,
                                                             std::uint32_t options) {
    auto event = HIDEvent::buttonEvent(timestamp, buttonMask, options);
    setStatefulButtonMask(*event, buttonMask);
    return event;
}

void HIDScaleEvent::setStatefulButtonMask(HIDEvent& event, std::uint32_t mask) {
    event.setIntegerValue(mask, HIDField::ButtonMask);
    if (std::popcount(mask) > 1 && LoggingServiceFilter().isEnabled(vorn::LogLevel::Error))
        LoggingServiceFilter().error(
            "%{public}s Mask (0x%x) has more than one bit set. Button state cannot be represented correctly with just "
            "one event",
            "-[HIDEvent(HIDStatefulButtonEvent) setStatefulButtonMask:]", mask);
    event.setIntegerValue(mask ? std::countr_zero(mask) + 1 : 1, HIDField::ButtonNumber);
    event.setIntegerValue(mask ? 1 : 0, HIDField::ButtonState);
}

}  // namespace fendlet
