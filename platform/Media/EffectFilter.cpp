#include "Media/EffectFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn {

namespace {

struct Definition {
    const char* name;
    EffectKind kind;
    std::map<std::string, EffectValue> defaults;
};

const std::vector<Definition>& definitions() {
    static const std::vector<Definition> list{
        {"Thermal", EffectKind::Thermal, {}},
        {"Mirror", EffectKind::Mirror, {{"inputPoint", EffectPoint{0.5, 0.5}}, {"inputOrientation", std::numbers::pi / 2}}},
        {"X-Ray", EffectKind::XRay, {}},
        {"Kaleidoscope", EffectKind::Kaleidoscope,
         {{"inputPoint", EffectPoint{0.5, 0.5}}, {"inputOrientation", std::numbers::pi / 2}, {"inputAmount", 6.0}}},
        {"Normal", EffectKind::Normal, {}},
        {"Light Tunnel", EffectKind::LightTunnel,
         {{"inputPoint", EffectPoint{0.5, 0.5}}, {"inputRadius", 0.2}, {"inputRotation", 0.0}}},
        {"Squeeze", EffectKind::Squeeze, {{"inputPoint", EffectPoint{0.5, 0.5}}, {"inputRadius", 0.45}, {"inputAmount", 0.6}}},
        {"Twirl", EffectKind::Twirl, {{"inputPoint", EffectPoint{0.5, 0.5}}, {"inputRadius", 0.45}, {"inputRotation", 3.0}}},
        {"Stretch", EffectKind::Stretch, {{"inputPoint", EffectPoint{0.5, 0.5}}, {"inputRadius", 0.45}, {"inputAmount", 0.6}}},
    };
    return list;
}

}  // namespace

const std::array<const char*, 9>& EffectFilter::filterNames() {
    static const std::array<const char*, 9> names{"Thermal", "Mirror",  "X-Ray", "Kaleidoscope", "Normal",
                                                  "Light Tunnel", "Squeeze", "Twirl", "Stretch"};
    return names;
}

std::unique_ptr<EffectFilter> EffectFilter::make(const std::string& name) {
    for (const auto& d : definitions())
        if (name == d.name) return std::make_unique<EffectFilter>(d.name, d.kind, d.defaults);
    return nullptr;
}

EffectFilter::EffectFilter(std::string name, EffectKind kind, std::map<std::string, EffectValue> defaults)
    : name_(std::move(name)), kind_(kind), defaults_(std::move(defaults)), inputs_(defaults_) {}

std::string EffectFilter::displayName() const { return name_; }

std::vector<std::string> EffectFilter::inputKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : inputs_) keys.push_back(key);
    return keys;
}

std::optional<EffectValue> EffectFilter::value(const std::string& key) const {
    auto it = inputs_.find(key);
    if (it == inputs_.end()) return std::nullopt;
    return it->second;
}

double EffectFilter::number(const std::string& key, double fallback) const {
    auto it = inputs_.find(key);
    if (it == inputs_.end()) return fallback;
    if (const auto* d = std::get_if<double>(&it->second)) return *d;
    return fallback;
}

EffectPoint EffectFilter::point(const std::string& key) const {
    auto it = inputs_.find(key);
    if (it == inputs_.end()) return {0.5, 0.5};
    if (const auto* p = std::get_if<EffectPoint>(&it->second)) return *p;
    return {0.5, 0.5};
}

void EffectFilter::setValue(const std::string& key, EffectValue value) {
    auto it = inputs_.find(key);
    if (it == inputs_.end() || it->second.index() != value.index()) return;
    if (const auto* d = std::get_if<double>(&value); d && !std::isfinite(*d)) return;
    if (const auto* p = std::get_if<EffectPoint>(&value); p && !(std::isfinite(p->x) && std::isfinite(p->y))) return;
    it->second = value;
}

void EffectFilter::setDefaults() { inputs_ = defaults_; }

// Effects are computed in the space of the shown picture (mirroring flips only
// the camera's frame under them), so a touch needs no mirroring.
EffectPoint EffectFilter::toUnit(EffectPoint p, EffectPoint viewSize) const {
    if (viewSize.x <= 0 || viewSize.y <= 0) return {0.5, 0.5};
    return {std::clamp(p.x / viewSize.x, 0.0, 1.0), std::clamp(p.y / viewSize.y, 0.0, 1.0)};
}

void EffectFilter::handleTapGesture(EffectPoint point, EffectPoint viewSize, bool) {
    setValue("inputPoint", toUnit(point, viewSize));
}

void EffectFilter::handleGestureAtLocations(const std::array<EffectPoint, 2>& locations, int count,
                                            EffectPoint translation, EffectPoint viewSize, bool began, bool) {
    if (count <= 0) return;
    if (count == 1) {
        setValue("inputPoint", toUnit(locations[0], viewSize));
        return;
    }
    auto a = toUnit(locations[0], viewSize), b = toUnit(locations[1], viewSize);
    double distance = std::hypot(a.x - b.x, (a.y - b.y) * viewSize.y / std::max(viewSize.x, 1.0));
    if (hasInput("inputRadius")) {
        setValue("inputRadius", std::clamp(distance / 2, 0.02, 1.0));
    } else if (hasInput("inputAmount")) {
        if (began) gestureStartValue_ = number("inputAmount");
        double step = viewSize.x > 0 ? translation.x / viewSize.x : 0;
        setValue("inputAmount", std::clamp(gestureStartValue_ + 8 * step, 2.0, 16.0));
    }
}

void EffectFilter::handleRotateGesture(float rotation, bool began, bool) {
    const char* key = hasInput("inputRotation") ? "inputRotation" : hasInput("inputOrientation") ? "inputOrientation" : nullptr;
    if (!key) return;
    if (began) rotateStartValue_ = number(key);
    setValue(key, rotateStartValue_ + double(rotation));
}

}  // namespace vorn
