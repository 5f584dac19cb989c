// One display of the device as instructors see it: scale factor, size in
// pixels and interface orientation; its frame is the size in points
// (pixels / scale). Equal when all four are equal.
//
//   OVKDeviceDisplay display(2.0, 2048, 1536, 1);
//   display.dictionaryValue();   // {"scaleFactor": 2.0, "width": 2048.0, "height": 1536.0, "orientation": 1}
#pragma once

#include "Foundation/Value.h"

#include <cstdint>

class OVKDeviceDisplay {
public:
    OVKDeviceDisplay(double scaleFactor, double width, double height, std::uint64_t orientation)
        : scaleFactor_(scaleFactor), width_(width), height_(height), orientation_(orientation) {}

    double scaleFactor() const { return scaleFactor_; }
    double width() const { return width_; }
    double height() const { return height_; }
    std::uint64_t orientation() const { return orientation_; }
    double frameWidth() const { return scaleFactor_ > 0 ? width_ / scaleFactor_ : width_; }
    double frameHeight() const { return scaleFactor_ > 0 ? height_ / scaleFactor_ : height_; }

    vorn::Dictionary dictionaryValue() const;
    friend bool operator==(const OVKDeviceDisplay&, const OVKDeviceDisplay&) = default;

private:
    double scaleFactor_;
    double width_;
    double height_;
    std::uint64_t orientation_;
};
