// The curtain over the camera screen: the launch image until the first
// preview frame, then faded away once (0.7 s times the drag coefficient on
// its own curve). Style 0 portrait, 1 landscape.
//
//   auto curtain = FNCurtainView::make(0);
//   curtain->animateWithStyle(0, [] { /* started */ }, [] { /* done */ });   // fade out
//
// Once a fade has begun the curtain refuses style changes and further fades.
// Main thread only.
#pragma once

#include "UI/BasicAnimation.h"
#include "UI/Image.h"
#include "UI/View.h"

#include <functional>
#include <optional>

class FNCurtainView : public vorn::ui::View, public vorn::ui::BasicAnimationDelegate {
public:
    static constexpr double kFadeDuration = 0.7;

    static std::optional<vorn::ui::Image> curtainImageWithStyle(int style);
    static std::shared_ptr<FNCurtainView> make(int style);
    explicit FNCurtainView(int style);

    int style() const { return style_; }
    void setStyle(int style);
    bool isAnimating() const { return animating_; }
    // Style 1 fades in (close); any other fades out (open). False when refused.
    bool animateWithStyle(int style, std::function<void()> didStartBlock, std::function<void()> completionBlock);
    const std::shared_ptr<vorn::ui::BasicAnimation>& animation() const { return animation_; }

    void animationDidStart(vorn::ui::BasicAnimation&) override;
    void animationDidStop(vorn::ui::BasicAnimation&, bool finished) override;
    void draw(QPainter& painter) override;

private:
    void applyStyle();

    int style_;
    bool animating_ = false;
    std::function<void()> didStartBlock_;
    std::function<void()> completionBlock_;
    std::shared_ptr<vorn::ui::BasicAnimation> animation_;
    std::optional<vorn::ui::Image> image_;
};
