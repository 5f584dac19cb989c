// An on/off switch (51 x 31 points); a tap flips it and sends ValueChanged.
#pragma once

#include "UI/Control.h"

namespace vorn::ui {

class Switch : public Control {
public:
    explicit Switch(Rect frame = {});
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    void setOnTintColor(std::optional<Color> color) { onTint_ = color; setNeedsDisplay(); }

    Size intrinsicContentSize() const override { return {51, 31}; }
    void draw(QPainter& painter) override;
    std::string accessibilityValue() const override;
    std::uint64_t accessibilityTraits() const override { return Control::accessibilityTraits() | AccessibilityTrait::Button; }

protected:
    void didTapInside() override;

private:
    bool on_ = false;
    std::optional<Color> onTint_;
};

}  // namespace vorn::ui
