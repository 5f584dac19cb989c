#include "DVYFadeOutFadeInTransition.h"

#include "DVYLog.h"

#include <algorithm>

void DVYTransitionAnimator::animate(double duration, std::function<void(double)> step, std::function<void()> done) {
    auto& loop = vorn::RunLoop::main();
    const double start = loop.now();
    step(0.0);
    if (duration <= 0) {
        step(1.0);
        return done();
    }
    std::weak_ptr<DVYTransitionAnimator> weak = weak_from_this();
    timer_ = loop.every(1.0 / 60.0, [start, duration, step] {
        const double progress = std::clamp((vorn::RunLoop::main().now() - start) / duration, 0.0, 1.0);
        if (progress < 1.0) step(progress);
    });
    // The end at exactly the duration, whatever the steps' rounding.
    end_ = loop.after(duration, [weak, step, done] {
        auto self = weak.lock();
        if (!self) return;
        self->timer_.cancel();
        step(1.0);
        done();
    });
}

std::shared_ptr<DVYFadeOutFadeInTransition> DVYFadeOutFadeInTransition::make(std::int64_t wallpaperVariant,
                                                                             std::int64_t backgroundStyle, Services services) {
    return std::shared_ptr<DVYFadeOutFadeInTransition>(new DVYFadeOutFadeInTransition(wallpaperVariant, backgroundStyle, std::move(services)));
}

DVYFadeOutFadeInTransition::DVYFadeOutFadeInTransition(std::int64_t wallpaperVariant, std::int64_t backgroundStyle, Services services)
    : wallpaperVariant_(wallpaperVariant), backgroundStyle_(backgroundStyle), services_(std::move(services)),
      animator_(DVYTransitionAnimator::make()) {}

void DVYFadeOutFadeInTransition::middle(const std::shared_ptr<DVYTransitionContext>& context) {
    context->addToViewToContainer(0.0);
    if (wallpaperVariant_ != -1) {
        const bool switched = services_.switchToWallpaperVariant && services_.switchToWallpaperVariant(wallpaperVariant_);
        if (!switched) DVYLog(DVYLogCategory::UIBehavior).error("Unable to switch wallpaper variant");
    }
    if (backgroundStyle_ != 0 && services_.setApplicationBackgroundStyle) services_.setApplicationBackgroundStyle(backgroundStyle_);
}

void DVYFadeOutFadeInTransition::animateTransition(std::shared_ptr<DVYTransitionContext> context) {
    auto self = shared_from_this();
    const double half = transitionDuration() * 0.5;
    context->addBlackView(0.0);
    animator_->animate(
        half,
        [context](double p) {
            context->setFromViewAlpha(1.0 - p);
            context->setBlackViewAlpha(p);
        },
        [self, context, half] {
            self->middle(context);
            self->animator_->animate(
                half,
                [context](double p) {
                    context->setBlackViewAlpha(1.0 - p);
                    context->setToViewAlpha(p);
                },
                [self, context] {
                    context->removeBlackView();
                    context->completeTransition(!context->transitionWasCancelled());
                });
        });
}

std::shared_ptr<DVYCrossFadeAnimationTransition> DVYCrossFadeAnimationTransition::make() {
    auto t = std::make_shared<DVYCrossFadeAnimationTransition>();
    t->animator_ = DVYTransitionAnimator::make();
    return t;
}

void DVYCrossFadeAnimationTransition::animateTransition(std::shared_ptr<DVYTransitionContext> context) {
    auto self = shared_from_this();
    context->addToViewToContainer(0.0);
    animator_->animate(
        transitionDuration(),
        [context](double p) {
            context->setFromViewAlpha(1.0 - p);
            context->setToViewAlpha(p);
        },
        [self, context] { context->completeTransition(!context->transitionWasCancelled()); });
}
