#include "UI/GestureRecognizer.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace vorn::ui {

const char* toString(GestureState state) {
    switch (state) {
    case GestureState::Possible: return "possible";
    case GestureState::Began: return "began";
    case GestureState::Changed: return "changed";
    case GestureState::Ended: return "ended";
    case GestureState::Cancelled: return "cancelled";
    case GestureState::Failed: return "failed";
    }
    return "?";
}

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled && (state_ == GestureState::Began || state_ == GestureState::Changed)) setState(GestureState::Cancelled);
    if (!enabled) {
        touches_.clear();
        state_ = GestureState::Possible;
        reset();
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this) return;
    mustFail_.push_back(other);
    other->dependents_.push_back(weak_from_this());
}

double GestureRecognizer::distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
    if (index >= touches_.size()) return {};
    Point p = std::next(touches_.begin(), std::ptrdiff_t(index))->second.locationInWindow;
    if (!view) return p;
    Rect inWindow = view->frameInWindow();
    Point origin = view->bounds().origin;
    return {p.x - inWindow.x() + origin.x, p.y - inWindow.y() + origin.y};
}

Point GestureRecognizer::locationInView(const View* view) const {
    Point sum;
    for (auto& [id, t] : touches_) {
        sum.x += t.locationInWindow.x;
        sum.y += t.locationInWindow.y;
    }
    if (!touches_.empty()) sum = {sum.x / double(touches_.size()), sum.y / double(touches_.size())};
    if (!view) return sum;
    Rect inWindow = view->frameInWindow();
    Point origin = view->bounds().origin;
    return {sum.x - inWindow.x() + origin.x, sum.y - inWindow.y() + origin.y};
}

void GestureRecognizer::resetIfFinished() {
    if (hasFinished()) {
        state_ = GestureState::Possible;
        deferred_ = false;
        reset();
    }
}

void GestureRecognizer::handleTouchesBegan(const std::vector<Touch>& touches) {
    if (!enabled_) return;
    if (touches_.empty()) resetIfFinished();
    for (auto& t : touches) touches_[t.identifier] = t;
    if (state_ == GestureState::Failed) return;
    touchesBegan(touches);
}

void GestureRecognizer::handleTouchesMoved(const std::vector<Touch>& touches) {
    if (!enabled_) return;
    // Touches that came down before this recognizer took them (or before it was switched off and on) stay foreign.
    if (!updateTrackedTouches(touches) || hasFinished()) return;
    touchesMoved(touches);
}

void GestureRecognizer::handleTouchesEnded(const std::vector<Touch>& touches) {
    if (!enabled_) return;
    if (!updateTrackedTouches(touches)) return;
    if (!hasFinished()) touchesEnded(touches);
    for (auto& t : touches) touches_.erase(t.identifier);
}

void GestureRecognizer::handleTouchesCancelled(const std::vector<Touch>& touches) {
    if (!enabled_) return;
    if (!hasFinished()) touchesCancelled(touches);
    for (auto& t : touches) touches_.erase(t.identifier);
}

bool GestureRecognizer::updateTrackedTouches(const std::vector<Touch>& touches) {
    bool known = false;
    for (auto& t : touches)
        if (auto it = touches_.find(t.identifier); it != touches_.end()) {
            it->second = t;
            known = true;
        }
    return known;
}

void GestureRecognizer::setState(GestureState state) {
    if (state_ == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended)) {
        if (shouldBegin_ && !shouldBegin_(*this)) state = GestureState::Failed;
        for (auto& weak : mustFail_) {
            auto other = weak.lock();
            if (other && state != GestureState::Failed && other->state_ != GestureState::Failed && other->enabled_) {
                // Wait for the other to fail; it recognizing makes this one fail.
                deferred_ = true;
                deferredState_ = state;
                return;
            }
        }
    }
    state_ = state;
    auto keep = shared_from_this();
    if (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended ||
        state == GestureState::Cancelled)
        fire();
    if (state == GestureState::Ended || state == GestureState::Failed || state == GestureState::Cancelled) {
        auto dependents = dependents_;
        for (auto& weak : dependents)
            if (auto d = weak.lock()) d->otherDidFinish(*this);
    }
}

void GestureRecognizer::otherDidFinish(GestureRecognizer& other) {
    if (!deferred_) return;
    deferred_ = false;
    if (other.state_ == GestureState::Failed) {
        setState(deferredState_);
    } else {
        state_ = GestureState::Failed;
    }
}

void GestureRecognizer::fire() {
    auto actions = actions_;
    for (auto& action : actions) action(*this);
}

// --- tap ---

void TapGestureRecognizer::touchesBegan(const std::vector<Touch>&) {
    gap_.cancel();
    if (numberOfTouches() == 1 && taps_ == 0) start_ = locationInView(nullptr);
    maxTouches_ = std::max(maxTouches_, numberOfTouches());
    if (int(maxTouches_) > numberOfTouchesRequired) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const std::vector<Touch>&) {
    if (distance(locationInView(nullptr), start_) > allowableMovement) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const std::vector<Touch>& ended) {
    if (ended.size() < numberOfTouches()) return;  // the other fingers are still down
    if (int(maxTouches_) != numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    ++taps_;
    maxTouches_ = 0;
    if (taps_ >= numberOfTapsRequired) {
        setState(GestureRecognized);
        return;
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    gap_ = loop().after(maximumTapInterval, [weak] {
        if (auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock()))
            if (self->state() == GestureState::Possible) self->setState(GestureState::Failed);
    });
}

void TapGestureRecognizer::reset() {
    taps_ = 0;
    maxTouches_ = 0;
    gap_.cancel();
}

// --- long press ---

void LongPressGestureRecognizer::touchesBegan(const std::vector<Touch>&) {
    if (int(numberOfTouches()) > numberOfTouchesRequired) {
        timer_.cancel();
        setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Cancelled);
        return;
    }
    if (int(numberOfTouches()) < numberOfTouchesRequired) return;
    start_ = locationInView(nullptr);
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = loop().after(minimumPressDuration, [weak] {
        if (auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock()))
            if (self->state() == GestureState::Possible) self->setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<Touch>&) {
    if (state() == GestureState::Possible) {
        if (distance(locationInView(nullptr), start_) > allowableMovement) {
            timer_.cancel();
            setState(GestureState::Failed);
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<Touch>&) {
    timer_.cancel();
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
    else setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset() { timer_.cancel(); }

// --- pan ---

Point PanGestureRecognizer::translationInView(const View*) const {
    if (state() == GestureState::Possible) return {};
    Point now = locationInView(nullptr);
    return {now.x - start_.x, now.y - start_.y};
}

Point PanGestureRecognizer::startLocationInView(const View* view) const {
    if (!view) return start_;
    Rect inWindow = view->frameInWindow();
    Point origin = view->bounds().origin;
    return {start_.x - inWindow.x() + origin.x, start_.y - inWindow.y() + origin.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View*) {
    Point now = locationInView(nullptr);
    start_ = {now.x - translation.x, now.y - translation.y};
}

Point PanGestureRecognizer::velocityInView(const View*) const { return velocity_; }

void PanGestureRecognizer::touchesBegan(const std::vector<Touch>&) {
    if (state() == GestureState::Possible) {
        start_ = last_ = locationInView(nullptr);
        lastTime_ = loop().now();
        velocity_ = {};
    }
    if (numberOfTouches() > maximumNumberOfTouches && state() == GestureState::Possible) setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesMoved(const std::vector<Touch>&) {
    Point now = locationInView(nullptr);
    double t = loop().now();
    if (t > lastTime_) velocity_ = {(now.x - last_.x) / (t - lastTime_), (now.y - last_.y) / (t - lastTime_)};
    last_ = now;
    lastTime_ = t;
    if (state() == GestureState::Possible) {
        if (numberOfTouches() >= minimumNumberOfTouches && distance(now, start_) >= hysteresis) setState(GestureState::Began);
    } else {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const std::vector<Touch>& ended) {
    if (ended.size() < numberOfTouches() && numberOfTouches() - ended.size() >= minimumNumberOfTouches) return;
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
    else setState(GestureState::Failed);
}

void PanGestureRecognizer::reset() { velocity_ = {}; }

// --- two touches: pinch and rotation ---

double TwoTouchGestureRecognizer::current() const {
    if (touches().size() < 2) return 0;
    auto it = touches().begin();
    Point a = it->second.locationInWindow;
    Point b = (++it)->second.locationInWindow;
    return measure(a, b);
}

void TwoTouchGestureRecognizer::setValue(double value) {
    base_ = value;
    start_ = current();
    value_ = value;
}

void TwoTouchGestureRecognizer::touchesBegan(const std::vector<Touch>&) {
    if (touches().size() == 2) {
        start_ = current();
        base_ = value_;
        lastTime_ = loop().now();
    }
}

void TwoTouchGestureRecognizer::touchesMoved(const std::vector<Touch>&) {
    if (touches().size() < 2) return;
    double previous = value_;
    value_ = combine(base_, start_, current());
    double t = loop().now();
    if (t > lastTime_) velocity_ = (value_ - previous) / (t - lastTime_);
    lastTime_ = t;
    if (state() == GestureState::Possible) {
        if (begins(value_)) setState(GestureState::Began);
    } else {
        setState(GestureState::Changed);
    }
}

void TwoTouchGestureRecognizer::touchesEnded(const std::vector<Touch>&) {
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
    else setState(GestureState::Failed);
}

void TwoTouchGestureRecognizer::reset() {
    value_ = base_ = resting_;
    start_ = 0;
    velocity_ = 0;
}

double RotationGestureRecognizer::measure(Point a, Point b) const { return std::atan2(b.y - a.y, b.x - a.x); }

double RotationGestureRecognizer::combine(double base, double start, double now) const {
    double delta = now - start;
    while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
    while (delta < -std::numbers::pi) delta += 2 * std::numbers::pi;
    return base + delta;
}

}  // namespace vorn::ui
