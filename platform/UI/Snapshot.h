// Renders a view (a window, a screen) to an image or a PNG file at scale 1,
// headless or not: what the snapshots of every screen are made with.
//
//   auto written = Snapshot::writePNG(*window, dir + "/01-root.png");
#pragma once

#include "Foundation/Error.h"
#include "UI/View.h"

#include <QImage>

#include <string>

namespace vorn::ui {

class Snapshot {
public:
    // Lays out the view's tree first; animations show their current frame.
    static QImage render(View& view);
    static Expected<void> writePNG(View& view, const std::string& path);
};

}  // namespace vorn::ui
