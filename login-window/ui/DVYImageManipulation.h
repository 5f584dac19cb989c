// The login window's small image operations: decoding photos within fixed
// limits, squaring them for the image store, and reading one pixel's colour.
//
//   auto image = DVYImageManipulation::imageFromData(bytes);      // none: not an image, or too big
//   auto square = DVYImageManipulation::sharedInstance().squareImageFromImage(image);  // at most 256 x 256
//   auto colour = DVYColorAtPixel(*square, {10, 10});             // none outside the image
//
// Thread-safe; nothing here touches a view.
#pragma once

#include "UI/Color.h"
#include "UI/Image.h"

#include <optional>

class DVYImageManipulation {
public:
    // Photos larger than these are never decoded (they count as not an image).
    static constexpr std::size_t kMaximumImageBytes = 4u << 20;
    static constexpr int kMaximumImageSide = 4096;
    static constexpr double kMaximumSquareSide = 256;

    static DVYImageManipulation& sharedInstance();

    // PNG or JPEG bytes within the limits above, checked from the header before decoding.
    static std::optional<vorn::ui::Image> imageFromData(const vorn::Data& data);

    // The centre square, at most 256 points a side.
    std::optional<vorn::ui::Image> squareImageFromImage(const std::optional<vorn::ui::Image>& image) const;
    // The centre square scaled to `side` points, on an opaque ground.
    vorn::ui::Image squareImageFromImage(const vorn::ui::Image& image, double side) const;
};

// The colour of the pixel at `point` (premultiplied components, 0...1); none
// for a point outside (0, 0, width, height).
std::optional<vorn::ui::Color> DVYColorAtPixel(const vorn::ui::Image& image, vorn::ui::Point point);
