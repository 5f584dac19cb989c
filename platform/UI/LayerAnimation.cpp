#include "UI/LayerAnimation.h"

#include "Foundation/RunLoop.h"
#include "UI/View.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vorn::ui {

namespace {

constexpr double kStep = 1.0 / 60;

struct Engine {
    std::set<View*> views;
    TimerHandle timer;
};

Engine& engine() {
    static Engine e;
    return e;
}

bool ended(const LayerAnimation& a, double now) { return now >= a.beginTime() + a.duration() - 1e-9; }

void stepAll();

void ensureTimer() {
    Engine& e = engine();
    if (e.views.empty() || e.timer.isValid()) return;
    e.timer = RunLoop::main().every(kStep, [] { stepAll(); });
}

void notifyStop(const std::shared_ptr<LayerAnimation>& animation, bool finished) {
    if (auto delegate = animation->delegate().lock()) delegate->animationDidStop(*animation, finished);
}

}  // namespace

double LayerAnimation::currentMediaTime() { return RunLoop::main().now(); }

std::optional<Value> LayerAnimation::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<LayerBasicAnimation> LayerBasicAnimation::make(std::string keyPath, double from, double to, double duration,
                                                               TimingCurve curve) {
    auto animation = std::make_shared<LayerBasicAnimation>(std::move(keyPath), from, to, curve);
    animation->setDuration(duration);
    return animation;
}

double LayerBasicAnimation::valueAtFraction(double fraction) const {
    return from_ + (to_ - from_) * curve_.valueAt(std::clamp(fraction, 0.0, 1.0));
}

std::shared_ptr<LayerKeyframeAnimation> LayerKeyframeAnimation::make(std::string keyPath, std::vector<double> keyTimes,
                                                                     std::vector<double> values, KeyframeCalculationMode mode) {
    return std::make_shared<LayerKeyframeAnimation>(std::move(keyPath), std::move(keyTimes), std::move(values), mode);
}

LayerKeyframeAnimation::LayerKeyframeAnimation(std::string keyPath, std::vector<double> keyTimes, std::vector<double> values,
                                               KeyframeCalculationMode mode)
    : LayerAnimation(std::move(keyPath)), keyTimes_(std::move(keyTimes)), values_(std::move(values)), mode_(mode) {
    // Key times that do not match the values, or do not rise, are spread evenly instead.
    bool usable = keyTimes_.size() == values_.size() && std::is_sorted(keyTimes_.begin(), keyTimes_.end());
    if (!usable) {
        keyTimes_.clear();
        for (std::size_t i = 0; i < values_.size(); ++i)
            keyTimes_.push_back(values_.size() > 1 ? double(i) / double(values_.size() - 1) : 0.0);
    }
}

double LayerKeyframeAnimation::valueAtFraction(double fraction) const {
    if (values_.empty()) return 0;
    const double f = std::clamp(fraction, 0.0, 1.0);
    if (f <= keyTimes_.front()) return values_.front();
    if (f >= keyTimes_.back()) return values_.back();
    const std::size_t i = std::size_t(std::upper_bound(keyTimes_.begin(), keyTimes_.end(), f) - keyTimes_.begin()) - 1;
    const double span = keyTimes_[i + 1] - keyTimes_[i];
    const double u = span > 0 ? (f - keyTimes_[i]) / span : 1.0;
    const double p1 = values_[i], p2 = values_[i + 1];
    if (mode_ == KeyframeCalculationMode::Linear) return p1 + (p2 - p1) * u;
    const double p0 = i > 0 ? values_[i - 1] : p1;
    const double p3 = i + 2 < values_.size() ? values_[i + 2] : p2;
    const double u2 = u * u, u3 = u2 * u;
    return 0.5 * (2 * p1 + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u2 + (-p0 + 3 * p1 - 3 * p2 + p3) * u3);
}

namespace {

// The key path's value: the model's, then each animation under way, in order.
double presented(const std::vector<std::shared_ptr<LayerAnimation>>& animations, const std::string& keyPath, double model, double now) {
    double value = model;
    for (const auto& a : animations) {
        if (a->keyPath() != keyPath || now < a->beginTime()) continue;
        const double f = a->duration() > 0 ? (now - a->beginTime()) / a->duration() : 1.0;
        const double v = a->valueAtFraction(f);
        value = a->isAdditive() ? value + v : v;
    }
    return value;
}

void stepAll() {
    Engine& e = engine();
    const double now = RunLoop::main().now();
    std::vector<View*> views(e.views.begin(), e.views.end());
    for (View* view : views)
        if (e.views.count(view)) LayerAnimationEngine::apply(*view, now);
    if (e.views.empty()) e.timer.cancel();
}

}  // namespace

void LayerAnimationEngine::track(View& view) {
    engine().views.insert(&view);
    ensureTimer();
}

void LayerAnimationEngine::viewWillBeDestroyed(View& view) { engine().views.erase(&view); }

void LayerAnimationEngine::apply(View& view, double now) {
    // The ones that ended leave the view before their delegates hear of it (a delegate may add the next).
    std::vector<std::shared_ptr<LayerAnimation>> finished;
    auto& slots = view.layerAnimations_;
    for (auto it = slots.begin(); it != slots.end();) {
        if (ended(*it->animation, now)) {
            finished.push_back(it->animation);
            it = slots.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::shared_ptr<LayerAnimation>> running;
    for (const auto& slot : slots) running.push_back(slot.animation);
    const double y = view.layerModelValue("position.y"), alpha = view.layerModelValue("opacity");
    view.setLayerOffsets(presented(running, "position.y", y, now) - y, presented(running, "opacity", alpha, now) - alpha);
    if (slots.empty()) engine().views.erase(&view);
    for (const auto& animation : finished) notifyStop(animation, true);
}

void View::addAnimation(const std::shared_ptr<LayerAnimation>& animation, const std::string& key) {
    if (!animation) return;
    if (animation->beginTime() <= 0) animation->setBeginTime(LayerAnimation::currentMediaTime());
    std::shared_ptr<LayerAnimation> replaced;
    auto it = std::find_if(layerAnimations_.begin(), layerAnimations_.end(), [&](const LayerAnimationSlot& s) { return s.key == key; });
    if (it != layerAnimations_.end()) {
        replaced = it->animation;
        layerAnimations_.erase(it);
    }
    layerAnimations_.push_back({key, animation});
    LayerAnimationEngine::track(*this);
    LayerAnimationEngine::apply(*this, LayerAnimation::currentMediaTime());
    if (replaced) notifyStop(replaced, false);
}

void View::removeAnimation(const std::string& key) {
    auto it = std::find_if(layerAnimations_.begin(), layerAnimations_.end(), [&](const LayerAnimationSlot& s) { return s.key == key; });
    if (it == layerAnimations_.end()) return;
    auto removed = it->animation;
    layerAnimations_.erase(it);
    LayerAnimationEngine::apply(*this, LayerAnimation::currentMediaTime());
    notifyStop(removed, false);
}

std::shared_ptr<LayerAnimation> View::animationForKey(const std::string& key) const {
    for (const auto& slot : layerAnimations_)
        if (slot.key == key) return slot.animation;
    return nullptr;
}

std::vector<std::string> View::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& slot : layerAnimations_) keys.push_back(slot.key);
    return keys;
}

double View::layerModelValue(const std::string& keyPath) const {
    if (keyPath == "position.y") return frame_.center().y;
    if (keyPath == "opacity") return alpha_;
    return 0;
}

double View::layerPresentationValue(const std::string& keyPath) const {
    std::vector<std::shared_ptr<LayerAnimation>> running;
    for (const auto& slot : layerAnimations_) running.push_back(slot.animation);
    return presented(running, keyPath, layerModelValue(keyPath), LayerAnimation::currentMediaTime());
}

}  // namespace vorn::ui
