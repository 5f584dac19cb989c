#include "StackRevealGroup.h"

#include "FNStackContainerView.h"

#include "UI/Application.h"
#include "UI/BasicAnimation.h"

#include "Foundation/RunLoop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace vorn;
using namespace vorn::ui;

namespace {

bool portrait() {
    auto o = Application::shared().interfaceOrientation();
    return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown;
}

Point centerIn(View& view, View& to) { return view.superview() ? view.superview()->convertPoint(view.center(), &to) : view.center(); }

void placeCentered(StackShadowedView& view, Point center) {
    Rect f = view.untransformedFrame();
    const auto& t = view.transform();
    view.setUntransformedFrame(Rect(center.x - t.tx - f.width() / 2, center.y - t.ty - f.height() / 2, f.width(), f.height()));
}

}  // namespace

// --- the curl ------------------------------------------------------------------

StackPageCurlView::StackPageCurlView() {
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clear());
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setAccessibilityIdentifier("pageCurl");
}

namespace {

// The corner the page lifts from and the two legs of the part already folded away.
struct Fold {
    QPointF corner, along, down;
};

Fold foldOf(const StackPageCurlView& curl) {
    Rect b = curl.inputShadowBounds.isEmpty() ? curl.bounds() : curl.inputShadowBounds;
    double reach = std::min(b.width(), b.height()) * std::min(1.0, curl.inputTime / 0.3) * 0.8;
    double dx = std::cos(curl.inputAngle), dy = -std::sin(curl.inputAngle);
    QPointF corner(dx > 0 ? b.maxX() : b.minX(), dy > 0 ? b.maxY() : b.minY());
    return {corner, QPointF(-(dx > 0 ? 1 : -1) * reach, 0), QPointF(0, -(dy > 0 ? 1 : -1) * reach)};
}

}  // namespace

void StackPageCurlView::setInputTime(double time) {
    inputTime = time;
    setNeedsDisplay();
    // What has folded away shows what lies under the group.
    QWidget* group = parentView() ? parentView()->widget() : nullptr;
    if (!group) return;
    if (time <= 0) {
        group->clearMask();
        return;
    }
    Fold f = foldOf(*this);
    QRegion all(0, 0, int(bounds().width()), int(bounds().height()));
    QPolygon gone(QPolygonF{f.corner, f.corner + f.along, f.corner + f.down}.toPolygon());
    group->setMask(all.subtracted(QRegion(gone)));
}

void StackPageCurlView::draw(QPainter& painter) {
    if (inputTime <= 0) return;
    // Drawn simply: the page folds back along a line across the corner the
    // angle points away from; the fold shows the white back of the page.
    Fold f = foldOf(*this);
    QPolygonF fold{f.corner + f.along, f.corner + f.down, f.corner + f.along + f.down};
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(f.corner + f.along * 0.5 + f.down * 0.5, f.corner + f.along + f.down);
    shade.setColorAt(0, QColor(255, 255, 255));
    shade.setColorAt(1, QColor(205, 205, 205));
    painter.setBrush(shade);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.drawPolygon(fold);
}

// --- the group -------------------------------------------------------------------

StackRevealGroup::StackRevealGroup(std::vector<std::shared_ptr<StackElement>> elements) : elements_(std::move(elements)) {}

StackRevealGroup::~StackRevealGroup() {
    if (reveal_) reveal_->onStop = nullptr;
}

double StackRevealGroup::revealDuration() {
    return kRevealDuration * std::max(BasicAnimation::dragCoefficient(), kMinimumDragCoefficient);
}

std::shared_ptr<View> StackRevealGroup::view() {
    if (view_) return view_;
    auto d = delegate_.lock();
    auto container = d ? d->stackContainerView() : nullptr;
    if (!container) return nullptr;
    Rect stack = container->stackBounds();
    view_ = std::make_shared<View>(stack);
    view_->setBackgroundColor(Color::clear());
    view_->setUserInteractionEnabled(false);
    std::size_t at = container->subviews().size();
    if (!elements_.empty())
        if (auto bottom = elements_.front()->outerView(); bottom && bottom->superview() == container) {
            auto& siblings = container->subviews();
            at = std::size_t(std::find(siblings.begin(), siblings.end(), std::static_pointer_cast<View>(bottom)) - siblings.begin());
        }
    container->insertSubview(view_, at);
    container->addStackedView(view_);
    for (auto& element : elements_) {
        auto outer = element->outerView();
        if (!outer) continue;
        container->removeStackedView(outer.get());
        Point c = centerIn(*outer, *view_);
        view_->addSubview(outer);
        placeCentered(*outer, c);
    }
    curl_ = std::make_shared<StackPageCurlView>();
    curl_->setFrame(view_->bounds());
    view_->addSubview(curl_);
    return view_;
}

void StackRevealGroup::removeView() {
    if (!view_) return;
    auto superview = view_->superview();
    auto d = delegate_.lock();
    auto container = d ? d->stackContainerView() : nullptr;
    auto subviews = view_->subviews();
    for (auto& sub : subviews) {
        if (sub == curl_) continue;
        auto outer = std::dynamic_pointer_cast<StackShadowedView>(sub);
        if (!outer || !superview) continue;
        Point c = view_->convertPoint(outer->center(), superview.get());
        auto& siblings = superview->subviews();
        auto at = std::size_t(std::find(siblings.begin(), siblings.end(), view_) - siblings.begin());
        superview->insertSubview(outer, at);
        placeCentered(*outer, c);
        if (container) container->addStackedView(outer);
    }
    if (curl_) curl_->removeFromSuperview();
    if (container) container->removeStackedView(view_.get());
    view_->removeFromSuperview();
    view_.reset();
}

void StackRevealGroup::beginRevealAnimation() {
    if (state_ != Idle) return;
    state_ = CurlingUp;
    auto group = view();
    bool upright = portrait();
    double angle = upright ? 12 : 15;
    switch (transitionEdge_) {
    case StackEdge::Right: angle += 180; break;
    case StackEdge::Bottom: angle = 270 - angle; break;
    case StackEdge::Top: angle += 90; break;
    default: break;
    }
    if (curl_ && group) {
        Rect b = group->bounds();
        double insetX = 0.095 * b.width(), insetY = (upright ? 0.095 : 0.092) * b.height();
        curl_->inputRadius = upright ? 100 : 80;
        curl_->inputAngle = angle * std::numbers::pi / 180;
        curl_->inputShadowBounds = Rect(b.minX() + insetX, b.minY() + insetY, b.width() - 2 * insetX, b.height() - 2 * insetY);
        curl_->setInputTime(0);
    }
    std::weak_ptr<StackRevealGroup> weak = weak_from_this();
    std::weak_ptr<StackPageCurlView> curl = curl_;
    // ValueAnimation stretches by the drag coefficient itself; the duration given is the base one.
    double base = revealDuration() / std::max(BasicAnimation::dragCoefficient(), kMinimumDragCoefficient);
    reveal_ = ValueAnimation::make(0, kRevealTime, base, TimingCurve(0, 0.75, 0.5, 1), [curl](double t) {
        if (auto c = curl.lock()) c->setInputTime(t);
    });
    reveal_->onStop = [weak](ValueAnimation& a, bool) {
        if (auto s = weak.lock()) s->animationDidStop(a);
    };
    revealBeginTime_ = RunLoop::main().now();
    reveal_->start();
}

void StackRevealGroup::animationDidStop(ValueAnimation& animation) {
    if (animation.toValue() > 0)
        cancel(true);  // the curl reached its top: back down
    else
        finish();
}

void StackRevealGroup::cancel(bool animated) {
    if (!animated) {
        finish();
        return;
    }
    if (state_ != CurlingUp) return;
    state_ = CurlingBack;
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->stackRevealGroupDidReveal(*this);
    double D = revealDuration();
    double elapsed = RunLoop::main().now() - revealBeginTime_;
    // As long as the curl has been going up, at most D.
    double duration = D * (1 - std::max(D - elapsed, 0.0) / D);
    double from = curl_ ? curl_->inputTime : 0;
    auto previous = std::exchange(reveal_, nullptr);
    if (previous) {
        previous->onStop = nullptr;
        previous->remove();
    }
    std::weak_ptr<StackRevealGroup> weak = weak_from_this();
    std::weak_ptr<StackPageCurlView> curl = curl_;
    double base = duration / std::max(BasicAnimation::dragCoefficient(), kMinimumDragCoefficient);
    reveal_ = ValueAnimation::make(from, 0, base, TimingCurve(0.5, 0, 1, 0.25), [curl](double t) {
        if (auto c = curl.lock()) c->setInputTime(t);
    });
    reveal_->onStop = [weak](ValueAnimation& a, bool) {
        if (auto s = weak.lock()) s->animationDidStop(a);
    };
    reveal_->start();
}

void StackRevealGroup::finish() {
    if (state_ == Finished) return;
    state_ = Finished;
    if (reveal_) {
        reveal_->onStop = nullptr;
        reveal_->remove();
    }
    removeView();
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->stackRevealGroupDidFinish(*this);
}

bool StackRevealGroup::containsStackElement(const StackElement& element, bool* isTopElement) const {
    auto it = std::find_if(elements_.begin(), elements_.end(), [&](auto& e) { return e.get() == &element; });
    if (isTopElement) *isTopElement = it != elements_.end() && std::next(it) == elements_.end();
    return it != elements_.end();
}

void StackRevealGroup::moveOut(const StackElement& element) {
    auto outer = element.outerView();
    if (!outer || !view_ || outer->superview() != view_) return;
    auto superview = view_->superview();
    if (!superview) return;
    Point c = view_->convertPoint(outer->center(), superview.get());
    auto& siblings = superview->subviews();
    auto at = std::size_t(std::find(siblings.begin(), siblings.end(), view_) - siblings.begin());
    superview->insertSubview(outer, at + 1);
    placeCentered(*outer, c);
    if (auto d = delegate_.lock())
        if (auto container = d->stackContainerView()) container->addStackedView(outer);
}

void StackRevealGroup::removeStackElement(const StackElement& element) {
    if (!containsStackElement(element)) return;
    moveOut(element);
    std::erase_if(elements_, [&](auto& e) { return e.get() == &element; });
}
