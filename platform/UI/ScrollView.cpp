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
}

ScrollView::~ScrollView() { animation_.cancel(); }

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
