#include "FNStackContainerView.h"

#include "StackShadowedView.h"

#include "UI/Image.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace vorn::ui;

FNStackContainerView::FNStackContainerView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

Rect FNStackContainerView::stackBoundsFor(const Rect& b, const EdgeInsets& in) {
    Rect r(b.minX() + in.left, b.minY() + in.top, b.width() - in.left - in.right, b.height() - in.top - in.bottom);
    // Half the difference, rounded in single precision with ties to even.
    auto half = [](double d) { return double(std::nearbyintf(float(d / 2))); };
    if (r.width() < r.height())
        r = Rect(r.minX(), r.minY() + half(r.height() - r.width()), r.width(), r.width());
    else
        r = Rect(r.minX() + half(r.width() - r.height()), r.minY(), r.height(), r.height());
    r = Rect(r.minX() + 50, r.minY() + 50, r.width() - 100, r.height() - 100);
    return Rect(r.minX(), r.minY() - 8, r.width(), r.height());
}

void FNStackContainerView::updateStackBounds() { stackBounds_ = stackBoundsFor(bounds(), edgeInsets_); }

Rect FNStackContainerView::stackBounds() const { return stackBoundsFor(bounds(), edgeInsets_); }

void FNStackContainerView::setEdgeInsets(const EdgeInsets& insets) {
    if (insets == edgeInsets_) return;
    edgeInsets_ = insets;
    setNeedsLayout();
}

void FNStackContainerView::setDefaultView(const std::shared_ptr<View>& view) {
    defaultView_ = view;
    if (view) removeStackedView(view.get());
}

void FNStackContainerView::addStackedView(const std::shared_ptr<View>& view) {
    if (!view) return;
    if (std::find(stackedViews_.begin(), stackedViews_.end(), view) == stackedViews_.end()) stackedViews_.push_back(view);
    if (defaultView_.lock() == view) defaultView_.reset();
}

void FNStackContainerView::removeStackedView(const View* view) {
    std::erase_if(stackedViews_, [view](const std::shared_ptr<View>& v) { return v.get() == view; });
}

void FNStackContainerView::sizeToFit(View& view) {
    auto superview = view.superview();
    Rect area = superview ? convertRect(bounds(), superview.get()) : bounds();
    Size fits = view.sizeThatFits(area.size);
    Size size = view.frame().size;
    if (fits.width != 0 && fits.height != 0) {
        double k = fits.width > fits.height ? area.width() / fits.width : area.height() / fits.height;
        size = {std::round(fits.width * k), std::round(fits.height * k)};
    }
    Rect frame(area.midX() - size.width / 2, area.midY() - size.height / 2, size.width, size.height);
    if (auto shadowed = dynamic_cast<StackShadowedView*>(&view))
        shadowed->setUntransformedFrame(frame);
    else
        view.setFrame(frame);
}

void FNStackContainerView::layoutSubviews() {
    View::layoutSubviews();
    updateStackBounds();
    double side = stackBounds_.width();
    Point c = stackBounds_.center();
    Rect frame(c.x - side / 2, c.y - side / 2, side, side);
    for (auto& view : stackedViews_) {
        if (view->superview().get() != this) continue;
        if (auto shadowed = std::dynamic_pointer_cast<StackShadowedView>(view))
            shadowed->setUntransformedFrame(frame);
        else
            view->setFrame(frame);
    }
    if (auto view = defaultView_.lock()) sizeToFit(*view);
}

void FNStackContainerView::setPatternImage(std::optional<Image> image) {
    pattern_ = std::move(image);
    setNeedsDisplay();
}

void FNStackContainerView::draw(QPainter& painter) {
    View::draw(painter);
    if (!pattern_ || pattern_->isNull()) return;
    Rect b = bounds();
    painter.drawTiledPixmap(QRectF(b.minX(), b.minY(), b.width(), b.height()), QPixmap::fromImage(pattern_->qimage()));
}
