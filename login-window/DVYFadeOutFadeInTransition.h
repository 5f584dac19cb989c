// The change of screens through black: the old screen fades out while a
// black view fades in (0.2 s); in the middle the wallpaper variant and the
// application background style are switched; then the black view fades out
// while the new screen fades in (0.2 s). Used when a getting-ready screen
// comes or goes.
//
//   auto t = DVYFadeOutFadeInTransition::make(1, 6, services);
//   t->animateTransition(context);   // runs on the main run loop's clock
//
// A variant of -1 and a style of 0 leave them alone. Main thread only.
#pragma once

#include "DVYTransitionContext.h"
#include "Foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>

class DVYTransitionAnimator;

class DVYFadeOutFadeInTransition : public std::enable_shared_from_this<DVYFadeOutFadeInTransition> {
public:
    struct Services {
        std::function<bool(std::int64_t variant)> switchToWallpaperVariant;
        std::function<void(std::int64_t style)> setApplicationBackgroundStyle;
    };
    static std::shared_ptr<DVYFadeOutFadeInTransition> make(std::int64_t wallpaperVariant, std::int64_t backgroundStyle,
                                                            Services services);
    double transitionDuration() const { return 0.4; }
    void animateTransition(std::shared_ptr<DVYTransitionContext> context);

    std::int64_t wallpaperVariant() const { return wallpaperVariant_; }
    std::int64_t backgroundStyle() const { return backgroundStyle_; }

private:
    DVYFadeOutFadeInTransition(std::int64_t wallpaperVariant, std::int64_t backgroundStyle, Services services);
    void middle(const std::shared_ptr<DVYTransitionContext>& context);

    std::int64_t wallpaperVariant_;
    std::int64_t backgroundStyle_;
    Services services_;
    std::shared_ptr<DVYTransitionAnimator> animator_;
};

// The plain cross-fade of every other change of screens: 0.4 s.
class DVYCrossFadeAnimationTransition : public std::enable_shared_from_this<DVYCrossFadeAnimationTransition> {
public:
    static std::shared_ptr<DVYCrossFadeAnimationTransition> make();
    double transitionDuration() const { return 0.4; }
    void animateTransition(std::shared_ptr<DVYTransitionContext> context);

private:
    std::shared_ptr<DVYTransitionAnimator> animator_;
};

// A linear animation of one value from 0 to 1 on the main run loop's clock,
// 60 steps a second; `done` runs once at the end (or at once for a zero duration).
class DVYTransitionAnimator : public std::enable_shared_from_this<DVYTransitionAnimator> {
public:
    static std::shared_ptr<DVYTransitionAnimator> make() { return std::shared_ptr<DVYTransitionAnimator>(new DVYTransitionAnimator()); }
    void animate(double duration, std::function<void(double progress)> step, std::function<void()> done);

private:
    DVYTransitionAnimator() = default;
    vorn::TimerHandle timer_;
    vorn::TimerHandle end_;
};
