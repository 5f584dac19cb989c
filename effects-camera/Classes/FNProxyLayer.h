// Carries the effects' animated inputs: the model values of a filter's inputs
// and, per input key, at most one running animation from one value to another
// on the main run loop's clock. The effects view copies the presentation
// values into the filters at each rendered frame while an animation runs.
//
//   proxy.takeValues(*filter);
//   proxy.addAnimation("inputPoint", from, to, 0.5);
//   auto now = proxy.presentationValue("inputPoint");   // interpolated
//
// Main thread only.
#pragma once

#include "Media/EffectFilter.h"
#include "UI/TimingCurve.h"

#include <map>
#include <optional>
#include <string>

class FNProxyLayer {
public:
    // The default timing function of an animation without its own.
    static vorn::ui::TimingCurve defaultTiming() { return {0.25, 0.1, 0.25, 1.0}; }

    void setValue(const std::string& key, vorn::EffectValue value) { values_[key] = value; }
    std::optional<vorn::EffectValue> value(const std::string& key) const;
    void takeValues(const vorn::EffectFilter& filter);

    void addAnimation(const std::string& key, vorn::EffectValue from, vorn::EffectValue to, double duration,
                      vorn::ui::TimingCurve timing = defaultTiming());
    bool hasAnimation(const std::string& key) const;
    // The value an animation on that key has now, else the model value.
    std::optional<vorn::EffectValue> presentationValue(const std::string& key) const;

private:
    struct Animation {
        vorn::EffectValue from, to;
        double start, duration;
        vorn::ui::TimingCurve timing;
    };
    std::map<std::string, vorn::EffectValue> values_;
    std::map<std::string, Animation> animations_;
};
