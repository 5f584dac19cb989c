#include "FNProxyLayer.h"

#include "Foundation/RunLoop.h"

#include <algorithm>

using namespace vorn;

std::optional<EffectValue> FNProxyLayer::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void FNProxyLayer::takeValues(const EffectFilter& filter) {
    for (const auto& key : filter.inputKeys())
        if (auto v = filter.value(key)) values_[key] = *v;
}

void FNProxyLayer::addAnimation(const std::string& key, EffectValue from, EffectValue to, double duration,
                                ui::TimingCurve timing) {
    animations_.insert_or_assign(key, Animation{from, to, RunLoop::main().now(), duration, timing});
}

bool FNProxyLayer::hasAnimation(const std::string& key) const {
    auto it = animations_.find(key);
    return it != animations_.end() && RunLoop::main().now() < it->second.start + it->second.duration;
}

std::optional<EffectValue> FNProxyLayer::presentationValue(const std::string& key) const {
    auto it = animations_.find(key);
    if (it == animations_.end() || it->second.from.index() != it->second.to.index()) return value(key);
    const Animation& a = it->second;
    double t = a.duration > 0 ? std::clamp((RunLoop::main().now() - a.start) / a.duration, 0.0, 1.0) : 1.0;
    if (t >= 1) return value(key);
    double f = a.timing.valueAt(t);
    if (const auto* from = std::get_if<double>(&a.from)) return EffectValue(*from + (std::get<double>(a.to) - *from) * f);
    auto p = std::get<EffectPoint>(a.from), q = std::get<EffectPoint>(a.to);
    return EffectValue(EffectPoint{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f});
}
