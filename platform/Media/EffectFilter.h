// The effects framework's filters: nine real-time picture effects computed on
// the CPU in BGRA, each made by its stable name, with named inputs, defaults
// and touch handlers.
//
//   auto twirl = EffectFilter::make("Twirl");              // nullptr for an unknown name
//   twirl->setValue("inputAmount", 2.0);
//   twirl->handleTapGesture({120, 300}, {375, 500}, false); // moves "inputPoint"
//
// Inputs are numbers or points. "inputPoint" is kept in unit coordinates of the
// rendered picture (0..1 both ways, y down); "inputOrientation" is an angle in
// radians. Not thread-safe: copy a filter (clone) to hand it to another thread.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn {

struct EffectPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const EffectPoint&, const EffectPoint&) = default;
};

using EffectValue = std::variant<double, EffectPoint>;

// How a filter maps pixels; the renderer reads it (see EffectsContext).
enum class EffectKind { Normal, Thermal, XRay, Mirror, Kaleidoscope, LightTunnel, Squeeze, Twirl, Stretch };

class EffectFilter {
public:
    // The nine stable names in grid order, and their display names.
    static const std::array<const char*, 9>& filterNames();
    static std::unique_ptr<EffectFilter> make(const std::string& name);

    const std::string& name() const { return name_; }
    std::string displayName() const;
    EffectKind kind() const { return kind_; }
    std::unique_ptr<EffectFilter> clone() const { return std::make_unique<EffectFilter>(*this); }

    // Input keys in a stable order.
    std::vector<std::string> inputKeys() const;
    bool hasInput(const std::string& key) const { return inputs_.contains(key); }
    std::optional<EffectValue> value(const std::string& key) const;
    double number(const std::string& key, double fallback = 0) const;
    EffectPoint point(const std::string& key) const;
    // Writes a known input (a wrong kind of value is ignored, unknown keys too).
    void setValue(const std::string& key, EffectValue value);
    void setDefaults();

    // A tap at `point` (render space of `viewSize`): "inputPoint" moves there.
    void handleTapGesture(EffectPoint point, EffectPoint viewSize, bool mirror);
    // A pan: one touch moves "inputPoint"; two or more set the radius from the
    // touches' distance (or, without a radius, the amount); began marks the start.
    void handleGestureAtLocations(const std::array<EffectPoint, 2>& locations, int count, EffectPoint translation,
                                  EffectPoint viewSize, bool began, bool mirror);
    void handleRotateGesture(float rotation, bool began, bool mirror);

    EffectFilter(std::string name, EffectKind kind, std::map<std::string, EffectValue> defaults);

private:
    EffectPoint toUnit(EffectPoint p, EffectPoint viewSize) const;

    std::string name_;
    EffectKind kind_;
    std::map<std::string, EffectValue> defaults_;
    std::map<std::string, EffectValue> inputs_;
    double gestureStartValue_ = 0;
    double rotateStartValue_ = 0;
};

}  // namespace vorn
