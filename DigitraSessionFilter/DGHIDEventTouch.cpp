#include "DGHIDEventTouch.h"

#include <cstdio>

namespace digitra {

namespace F = vorn::HIDField;

DGHIDEventTouch::DGHIDEventTouch(const vorn::HIDEvent* event) {
    if (!event) return;
    valid_ = true;
    touching_ = event->integerValueForField(F::DigitizerTouch) == 1;
    type_ = static_cast<std::uint32_t>(event->integerValueForField(F::DigitizerType));
    index_ = event->integerValueForField(F::DigitizerIndex);
    pressure_ = event->doubleValueForField(F::DigitizerPressure);
}

std::string DGHIDEventTouch::description() const {
    char text[128];
    std::snprintf(text, sizeof text, "Touch (index = %d, type = %u, touching = %d, pressure = %f)",
                  static_cast<int>(index_), type_, touching_ ? 1 : 0, pressure_);
    return text;
}

}  // namespace digitra
