#include "FNContainerView.h"

#include "Foundation/RunLoop.h"

#include <QRegion>
#include <QWidget>

using namespace vorn::ui;

namespace {
std::shared_ptr<View> deepest(const std::shared_ptr<View>& view, Point point) {
    if (view->isHidden() || view->alpha() <= 0.01 || !view->isUserInteractionEnabled() || !view->bounds().contains(point))
        return nullptr;
    auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        Point inner{point.x - (*it)->frame().x() + (*it)->bounds().x(), point.y - (*it)->frame().y() + (*it)->bounds().y()};
        if (auto hit = deepest(*it, inner)) return hit;
    }
    return view;
}
}  // namespace

std::shared_ptr<View> FNContainerView::hitTest(Point point) {
    auto hit = deepest(shared_from_this(), point);
    return hit.get() == this ? nullptr : hit;
}

void FNContainerView::layoutSubviews() {
    View::layoutSubviews();
    if (auto delegate = delegate_.lock()) delegate->layoutContentView(*this);
    updateTouchArea();
    // Subviews laid out after this pass move too: take their final frames as well.
    vorn::RunLoop::main().post([weak = std::weak_ptr<View>(shared_from_this())] {
        if (auto self = std::static_pointer_cast<FNContainerView>(weak.lock())) self->updateTouchArea();
    });
}

void FNContainerView::updateTouchArea() {
    // Qt routes a press to the topmost widget under it; a mask of the
    // subviews' frames lets presses on the empty rest reach the views behind.
    // A subview faded out (the hidden shelf) takes no presses, as in hitTest.
    QRegion region;
    for (auto& sub : subviews())
        if (!sub->isHidden() && sub->alpha() > 0.01) region += sub->frame().toQRect();
    if (auto* w = widget()) {
        if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);  // an empty mask would mean "no mask"
        w->setMask(region);
    }
}
