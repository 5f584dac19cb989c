// View animations: changes of frame, alpha and background colour made inside
// an animation block move there over the duration, stepped on the main run
// loop's clock (so TestRunLoop::advanceBy runs them); keyframe animations run
// several blocks at relative times.
//
//   Animator::animate(0.3, [&] { view->setAlpha(0); }, [](bool finished) { ... });
//   Animator::animateKeyframes(1.0, [&] {
//       Animator::addKeyframe(0.0, 0.5, [&] { view->setFrame(a); });
//       Animator::addKeyframe(0.5, 0.5, [&] { view->setFrame(b); });
//   });
//
// The model values (frame(), alpha()) are the new ones at once; the widget
// shows the presentation values in between. A completion runs at the end of
// the duration (true), or with false when a later animation or a plain
// change took over every property it moved. With animations disabled (or the
// test switch on) changes apply at once and the completion runs on the next
// pass of the run loop. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace vorn::ui {

class View;

enum AnimationOptions : unsigned {
    AnimationCurveEaseInOut = 0,
    AnimationCurveEaseIn = 1u << 16,
    AnimationCurveEaseOut = 2u << 16,
    AnimationCurveLinear = 3u << 16,
    AnimationAllowUserInteraction = 1u << 1,
    AnimationBeginFromCurrentState = 1u << 2,
};

class Animator {
public:
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, const std::function<void()>& animations, Completion completion = {},
                        double delay = 0, unsigned options = 0);
    static void animateKeyframes(double duration, const std::function<void()>& animations, Completion completion = {},
                                 double delay = 0);
    // Inside animateKeyframes only: start and duration relative to the whole (0...1).
    static void addKeyframe(double relativeStart, double relativeDuration, const std::function<void()>& animations);
    static void performWithoutAnimation(const std::function<void()>& changes);
    // How fast view animations run: their durations and delays are divided by
    // it (1 normally; a test mode's fast launch runs them at 100).
    static double speed();
    static void setSpeed(double speed);  // a speed of 0 or less is 1

    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // The test switch: every animation, running or new, ends at once.
    static void setFinishesAtOnceForTesting(bool atOnce);
    static bool finishesAtOnceForTesting();
    static void finishAll();               // jumps every running animation to its end
    static std::size_t runningAnimationCount();

    // Hooks of View's animatable setters.
    static void willChange(View& view);
    static bool isAnimating(const View& view);
    static void viewWillBeDestroyed(View& view);
};

}  // namespace vorn::ui
