#include "UI/ScrollView.h"

#include "UI/GestureRecognizer.h"

#include <cmath>

namespace vorn::ui {

namespace {
constexpr double kScrollAnimationDuration = 0.3;
}

ScrollView::ScrollView(Rect frame) : View(frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer&) { handlePan(); });
    pan_->setCancelsTouchesInView(true);
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer&) { handlePinch(); });
    addGestureRecognizer(pinch_);
}

ScrollView::~ScrollView() {
    animation_.cancel();
    zoomAnimation_.cancel();
}

void ScrollView::applyZoom(double scale, Point offset) {
    auto d = delegate_.lock();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view || zoomScale_ <= 0) return;
    Size base{contentSize_.width / zoomScale_, contentSize_.height / zoomScale_};
    zoomScale_ = scale;
    contentSize_ = {base.width * scale, base.height * scale};
    view->setFrame(Rect(0, 0, contentSize_.width, contentSize_.height));
    setBoundsOrigin(clamp(offset));
    didScroll();
    d->scrollViewDidScroll(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
    scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
    // Zooming about the centre of what is shown.
    Rect b = bounds();
    double k = zoomScale_ > 0 ? scale / zoomScale_ : 1;
    Point offset{(b.midX()) * k - b.width() / 2, (b.midY()) * k - b.height() / 2};
    if (animated)
        animateZoom(scale, offset);
    else {
        zoomAnimation_.cancel();
        applyZoom(scale, offset);
    }
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    double scale = std::min(frame().width() / rect.width(), frame().height() / rect.height());
    scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
    Point offset{rect.midX() * scale - frame().width() / 2, rect.midY() * scale - frame().height() / 2};
    if (animated)
        animateZoom(scale, offset);
    else
        applyZoom(scale, offset);
}

void ScrollView::animateZoom(double scale, Point offset) {
    zoomAnimation_.cancel();
    auto d = delegate_.lock();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view || (scale == zoomScale_ && clamp(offset) == contentOffset())) return;  // nothing to zoom
    d->scrollViewWillBeginZooming(*this, view.get());
    double fromScale = zoomScale_;
    Point from = contentOffset();
    double start = RunLoop::main().now();
    std::weak_ptr<View> weak = weak_from_this();
    zoomAnimation_ = RunLoop::main().every(1.0 / 60.0, [weak, fromScale, from, scale, offset, start] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) return;
        double t = std::min(1.0, (RunLoop::main().now() - start) / kScrollAnimationDuration);
        double k = 1 - (1 - t) * (1 - t);
        double s = fromScale + (scale - fromScale) * k;
        // The offset follows at its end once the content has its final size.
        self->applyZoom(s, {from.x + (offset.x - from.x) * k, from.y + (offset.y - from.y) * k});
        if (t < 1) return;
        self->zoomAnimation_.cancel();
        self->applyZoom(scale, offset);
        auto delegate = self->delegate_.lock();
        auto zoomed = delegate ? delegate->viewForZoomingInScrollView(*self) : nullptr;
        if (delegate) delegate->scrollViewDidEndZooming(*self, zoomed.get(), scale);
    });
}

void ScrollView::handlePinch() {
    auto d = delegate_.lock();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) return;
    switch (pinch_->state()) {
    case GestureState::Began:
        zoomAnimation_.cancel();
        pinching_ = true;
        pinchStartScale_ = zoomScale_;
        d->scrollViewWillBeginZooming(*this, view.get());
        [[fallthrough]];
    case GestureState::Changed: {
        double scale = std::clamp(pinchStartScale_ * pinch_->scale(), minZoom_, std::max(minZoom_, maxZoom_));
        Rect b = bounds();
        double k = scale / zoomScale_;
        applyZoom(scale, {b.midX() * k - b.width() / 2, b.midY() * k - b.height() / 2});
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled:
        pinching_ = false;
        d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
        break;
    default: break;
    }
}

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    setBoundsOrigin(clamp(contentOffset()));
}

void ScrollView::setContentInset(EdgeInsets inset) {
    inset_ = inset;
    setBoundsOrigin(clamp(contentOffset()));
}

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

Point ScrollView::minimumContentOffset() const { return {-inset_.left, -inset_.top}; }

Point ScrollView::maximumContentOffset() const {
    Point min = minimumContentOffset();
    return {std::max(min.x, contentSize_.width + inset_.right - frame().width()),
            std::max(min.y, contentSize_.height + inset_.bottom - frame().height())};
}

Point ScrollView::clamp(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    animation_.cancel();
    if (!animated) {
        if (offset == contentOffset()) return;
        setBoundsOrigin(offset);
        didScroll();
        if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
        return;
    }
    animFrom_ = contentOffset();
    animTo_ = offset;
    animStart_ = RunLoop::main().now();
    std::weak_ptr<View> weak = weak_from_this();
    animation_ = RunLoop::main().every(1.0 / 60.0, [weak] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) return;
        double t = (RunLoop::main().now() - self->animStart_) / kScrollAnimationDuration;
        if (t >= 1) {
            self->finishAnimation();
            return;
        }
        double k = 1 - (1 - t) * (1 - t);
        self->setBoundsOrigin({self->animFrom_.x + (self->animTo_.x - self->animFrom_.x) * k,
                               self->animFrom_.y + (self->animTo_.y - self->animFrom_.y) * k});
        self->didScroll();
        if (auto d = self->delegate_.lock()) d->scrollViewDidScroll(*self);
    });
}

void ScrollView::finishAnimation() {
    animation_.cancel();
    setBoundsOrigin(animTo_);
    didScroll();
    auto d = delegate_.lock();
    if (d) d->scrollViewDidScroll(*this);
    if (d) d->scrollViewDidEndScrollingAnimation(*this);
    if (d && paging_) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Point o = contentOffset();
    if (rect.minY() < o.y) o.y = rect.minY();
    else if (rect.maxY() > o.y + frame().height()) o.y = rect.maxY() - frame().height();
    if (rect.minX() < o.x) o.x = rect.minX();
    else if (rect.maxX() > o.x + frame().width()) o.x = rect.maxX() - frame().width();
    setContentOffset(clamp(o), animated);
}

int ScrollView::currentPage() const {
    double w = frame().width();
    return w > 0 ? int(std::lround(contentOffset().x / w)) : 0;
}

bool ScrollView::scrollWheel(double dx, double dy) {
    if (!scrollEnabled_) return false;
    Point target = clamp({contentOffset().x - dx, contentOffset().y - dy});
    if (target == contentOffset()) return false;
    setContentOffset(target, false);
    return true;
}

void ScrollView::handlePan() {
    auto d = delegate_.lock();
    switch (pan_->state()) {
    case GestureState::Began:
        animation_.cancel();
        dragging_ = true;
        dragStart_ = contentOffset();
        if (d) d->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    case GestureState::Changed: {
        Point t = pan_->translationInView(this);
        bool horizontal = contentSize_.width > frame().width();
        bool vertical = contentSize_.height > frame().height() || alwaysBounceVertical;
        Point target{horizontal ? dragStart_.x - t.x : dragStart_.x, vertical ? dragStart_.y - t.y : dragStart_.y};
        setContentOffset(clamp(target), false);
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        dragging_ = false;
        if (paging_ && frame().width() > 0) {
            double w = frame().width();
            double page = contentOffset().x / w;
            double v = pan_->velocityInView(this).x;
            double target = v < -300 ? std::ceil(page) : v > 300 ? std::floor(page) : std::round(page);
            if (d) d->scrollViewDidEndDragging(*this, true);
            setContentOffset(clamp({target * w, contentOffset().y}), true);
        } else if (d) {
            d->scrollViewDidEndDragging(*this, false);
        }
        break;
    }
    default: break;
    }
}

}  // namespace vorn::ui
