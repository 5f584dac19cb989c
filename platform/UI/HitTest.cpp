#include "UI/HitTest.h"

namespace vorn::ui {

std::shared_ptr<View> hitTest(View& root, Point point) {
    if (root.isHidden() || root.alpha() < 0.01 || !root.isUserInteractionEnabled()) return nullptr;
    if (!root.bounds().contains(point)) return nullptr;
    const auto& subviews = root.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        Point inChild = root.convertPoint(point, it->get());
        if (auto hit = hitTest(**it, inChild)) return hit;
    }
    return root.shared_from_this();
}

}  // namespace vorn::ui
