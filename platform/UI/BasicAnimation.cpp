#include "UI/BasicAnimation.h"

#include "UI/View.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace vorn::ui {

namespace {

constexpr double kStep = 1.0 / 60;
std::atomic<double> gDragCoefficient{1.0};

// The animation running under each (view, key).
std::map<std::pair<const View*, std::string>, std::weak_ptr<BasicAnimation>>& running() {
    static std::map<std::pair<const View*, std::string>, std::weak_ptr<BasicAnimation>> table;
    return table;
}

}  // namespace

double BasicAnimation::dragCoefficient() { return gDragCoefficient.load(); }
void BasicAnimation::setDragCoefficient(double coefficient) { gDragCoefficient = coefficient > 0 ? coefficient : 1.0; }

std::shared_ptr<BasicAnimation> BasicAnimation::opacity(double from, double to, double duration, TimingCurve curve) {
    return std::make_shared<BasicAnimation>(from, to, duration, curve);
}

BasicAnimation::BasicAnimation(double from, double to, double duration, TimingCurve curve)
    : from_(from), to_(to), duration_(std::max(0.0, duration)), curve_(curve) {}

BasicAnimation::~BasicAnimation() { timer_.cancel(); }

double BasicAnimation::effectiveDuration() const { return duration_ * dragCoefficient(); }

double BasicAnimation::valueAtFraction(double fraction) const {
    return from_ + (to_ - from_) * curve_.valueAt(std::clamp(fraction, 0.0, 1.0));
}

void BasicAnimation::addToView(const std::shared_ptr<View>& view, const std::string& key) {
    if (!view || running_ || ended_) return;
    auto slot = std::make_pair(static_cast<const View*>(view.get()), key);
    if (auto previous = running()[slot].lock(); previous && previous.get() != this) previous->remove();
    running()[slot] = weak_from_this();
    view_ = view;
    key_ = key;
    RunLoop::main().post([self = shared_from_this()] { self->start(); });
}

void BasicAnimation::start() {
    if (ended_ || running_) return;
    auto view = view_.lock();
    if (!view) return;
    running_ = true;
    startTime_ = RunLoop::main().now();
    view->applyPresentation(view->frame(), from_, view->backgroundColor());
    if (auto delegate = delegate_.lock()) delegate->animationDidStart(*this);
    timer_ = RunLoop::main().every(kStep, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->step();
    });
}

void BasicAnimation::step() {
    auto view = view_.lock();
    if (!view) return finish(false);
    double length = effectiveDuration();
    double fraction = length > 0 ? (RunLoop::main().now() - startTime_) / length : 1.0;
    if (fraction >= 1.0 - 1e-9) return finish(true);
    view->applyPresentation(view->frame(), valueAtFraction(fraction), view->backgroundColor());
}

void BasicAnimation::remove() {
    if (running_ || !ended_) finish(false);
}

void BasicAnimation::finish(bool finished) {
    if (ended_) return;
    ended_ = true;
    bool wasRunning = running_;
    running_ = false;
    timer_.cancel();
    auto self = shared_from_this();  // the delegate may drop its reference
    if (auto view = view_.lock()) {
        view->endPresentation();
        auto slot = std::make_pair(static_cast<const View*>(view.get()), key_);
        if (auto it = running().find(slot); it != running().end() && it->second.lock().get() == this) running().erase(it);
    }
    if (wasRunning)
        if (auto delegate = delegate_.lock()) delegate->animationDidStop(*this, finished);
}

}  // namespace vorn::ui
