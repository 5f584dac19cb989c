#include "GalleryZoomTransition.h"

#include "UI/Animation.h"
#include "UI/View.h"

using namespace vorn::ui;

void GalleryZoomTransition::animateTransition(const std::shared_ptr<TransitionContext>& context) {
    auto to = context->toViewController()->view();
    Rect final = context->finalFrame();
    to->setFrame(final.inset(final.width() * 0.3, final.height() * 0.3));
    to->setAlpha(0);
    Animator::animate(transitionDuration(*context), [&] {
        to->setFrame(final);
        to->setAlpha(1);
    }, [context](bool finished) { context->completeTransition(finished); });
}
