// Which view lies under a point: the deepest visible subview that takes
// touches and whose frame holds the point, searched front to back, as touch
// delivery finds it.
//
//   auto view = hitTest(*shelf, gesture.locationInView(shelf.get()));
#pragma once

#include "UI/View.h"

namespace vorn::ui {

// `point` is in `root`'s bounds coordinates; nullptr when the point is outside
// root or root takes no touches.
std::shared_ptr<View> hitTest(View& root, Point point);

}  // namespace vorn::ui
