// Hands an event to the event system outside a filter's own event stream (a
// filter's extra events, such as a click it makes from a tap). Called on the
// filter's queue; the dispatcher owns the event from then on.
#pragma once

#include "HID/HIDEvent.h"

#include <memory>

namespace vorn {

class HIDEventDispatcher {
public:
    virtual ~HIDEventDispatcher() = default;
    virtual void dispatchEvent(std::shared_ptr<HIDEvent> event) = 0;
};

}  // namespace vorn
