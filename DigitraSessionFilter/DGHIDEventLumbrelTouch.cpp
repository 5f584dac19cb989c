#include "DGHIDEventLumbrelTouch.h"

#include "DGEventPredicates.h"

#include <cmath>
#include <cstdio>

namespace digitra {

namespace F = vorn::HIDField;

DGHIDEventLumbrelTouch::DGHIDEventLumbrelTouch(const vorn::HIDEvent* event) : DGHIDEventTouch(event) {
    if (!event) return;
    isLumbrel_ = true;
    pressureWillUpdate_ = digitra::pressureWillUpdate(event);
    pressureDidUpdate_ = digitra::pressureDidUpdate(event);
    pressureIsEstimated_ = digitra::pressureIsEstimated(event);
    attitudeIsEstimated_ = digitra::attitudeIsEstimated(event);
    generationCount_ = event->integerValueForField(F::DigitizerGenerationCount);
    attitude_ = event->doubleValueForField(F::DigitizerAttitude);
    updatedPressure_ = pressureWillUpdate_ ? std::nan("") : pressure_;
}

void DGHIDEventLumbrelTouch::update(const vorn::HIDEvent* event) {
    if (!event || !digitra::pressureDidUpdate(event)) return;
    pressureWillUpdate_ = digitra::pressureWillUpdate(event);
    pressureDidUpdate_ = digitra::pressureDidUpdate(event);
    pressureIsEstimated_ = digitra::pressureIsEstimated(event);
    updatedPressure_ = event->doubleValueForField(F::DigitizerPressure);
}

std::string DGHIDEventLumbrelTouch::description() const {
    char text[320];
    std::snprintf(text, sizeof text,
                  "Lumbrel Touch (index = %d, type = %d, touching = %d, generationCount = %d, pressure = %f, "
                  "updatedPressure = %f, willUpdate = %d, didUpdate = %d, pressureIsEstimated = %d)",
                  static_cast<int>(index_), static_cast<int>(type_), touching_ ? 1 : 0,
                  static_cast<int>(generationCount_), pressure_, updatedPressure_, pressureWillUpdate_ ? 1 : 0,
                  pressureDidUpdate_ ? 1 : 0, pressureIsEstimated_ ? 1 : 0);
    return text;
}

}  // namespace digitra
