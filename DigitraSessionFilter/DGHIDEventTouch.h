// One touch sample of a contact path, read from a digitizer contact.
//
//   DGHIDEventTouch touch(event.get());   // valid() is false for a null event
#pragma once

#include "HID/HIDEvent.h"

#include <cstdint>
#include <string>

namespace digitra {

class DGHIDEventTouch {
public:
    DGHIDEventTouch() = default;
    explicit DGHIDEventTouch(const vorn::HIDEvent* event);

    bool valid() const { return valid_; }
    bool touching() const { return touching_; }
    std::uint32_t type() const { return type_; }
    std::int64_t index() const { return index_; }
    double pressure() const { return pressure_; }
    void setPressure(double p) { pressure_ = p; }
    std::string description() const;

protected:
    bool valid_ = false;
    bool touching_ = false;
    std::uint32_t type_ = 0;
    std::int64_t index_ = 0;
    double pressure_ = 0;
};

}  // namespace digitra
