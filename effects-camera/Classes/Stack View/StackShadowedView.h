// The outer view of a print on the stack: a white border, a drop shadow
// (ShadowView) and the print's own view inside. It carries the print's
// transform: a rotation (drawn by this view, which turns its card and a
// picture of the inner view) followed by a translation (which moves it).
//
// The toolkit clips every view to its frame, so this view's frame reaches
// kMargin beyond the print's frame (untransformedFrame()), where the shadow
// and the corners of a turned print are drawn.
#pragma once

#include "UI/View.h"

#include <memory>

// A rotation (radians) followed by a translation, as the stack's prints use them.
struct StackTransform {
    double angle = 0;
    double tx = 0, ty = 0;
    static StackTransform identity() { return {}; }
    bool operator==(const StackTransform&) const = default;
};

class ShadowView;

class StackShadowedView : public vorn::ui::View {
public:
    static constexpr double kShadowOutset = 8;
    static constexpr double kMargin = 24;
    explicit StackShadowedView(vorn::ui::Rect frame = {});

    // The print's frame without the transform; cardFrame() is it moved by the translation.
    vorn::ui::Rect untransformedFrame() const { return base_; }
    void setUntransformedFrame(const vorn::ui::Rect& frame);
    vorn::ui::Rect cardFrame() const;
    // The print's bounds inside this view.
    vorn::ui::Rect cardBounds() const;
    const StackTransform& transform() const { return transform_; }
    void setTransform(const StackTransform& transform);
    // The white border; the print lies inside it.
    double printBorderWidth() const { return border_; }
    void setPrintBorderWidth(double width);

    const std::shared_ptr<ShadowView>& shadowView() const { return shadow_; }
    std::shared_ptr<vorn::ui::View> innerView() const;
    void updateShadowView();
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void layoutSubviews() override;
    void draw(QPainter& painter) override;

private:
    void apply();
    vorn::ui::Rect base_;
    StackTransform transform_;
    double border_ = 0;
    std::shared_ptr<ShadowView> shadow_;
};
