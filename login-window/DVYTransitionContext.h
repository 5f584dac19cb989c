// One animated change of screens, as the transitions see it: the two screens'
// views by their alpha, the container, and the end of the change. The UI
// layer implements it over its widgets; tests record it.
#pragma once

class DVYTransitionContext {
public:
    virtual ~DVYTransitionContext() = default;
    virtual void setFromViewAlpha(double alpha) = 0;
    // Adds the to-screen's view to the container with the main screen's bounds.
    virtual void addToViewToContainer(double alpha) = 0;
    virtual void setToViewAlpha(double alpha) = 0;
    // The black view of a fade through black.
    virtual void addBlackView(double alpha) = 0;
    virtual void setBlackViewAlpha(double alpha) = 0;
    virtual void removeBlackView() = 0;
    virtual bool transitionWasCancelled() const = 0;
    virtual void completeTransition(bool finished) = 0;
};
