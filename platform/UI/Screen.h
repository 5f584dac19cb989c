// The main screen: its bounds in points (1024 x 768 unless a host's --size
// says otherwise) and its scale (1 on this platform).
#pragma once

#include "UI/Geometry.h"

namespace vorn::ui {

class Screen {
public:
    static Screen& main();
    Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
    double scale() const { return 1.0; }
    void setSize(Size size) { size_ = size; }  // before windows are made; rotation swaps it

private:
    Size size_{1024, 768};
};

}  // namespace vorn::ui
