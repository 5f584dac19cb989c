// A custom push: the new screen grows from the middle while it fades in.
#pragma once

#include "UI/ViewController.h"

class GalleryZoomTransition : public vorn::ui::AnimatedTransitioning {
public:
    double transitionDuration(const vorn::ui::TransitionContext&) override { return 0.5; }
    void animateTransition(const std::shared_ptr<vorn::ui::TransitionContext>& context) override;
};
