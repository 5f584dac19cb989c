// The window and navigation controller the view-stack code drives: the UI
// layer implements it over its navigation controller; tests record it.
#pragma once

#include "DVYNavigationViewControllerProtocol.h"

#include <functional>
#include <string>

class DVYNavigationHost {
public:
    virtual ~DVYNavigationHost() = default;
    virtual void setViewControllers(const DVYScreenStack& stack, bool animated) = 0;
    // Pushes a screen; `didAppear` runs once its appear animation has finished.
    virtual void pushViewController(const DVYScreen& screen, bool animated, std::function<void()> didAppear) = 0;
    virtual DVYScreen topViewController() const = 0;
    // Whether the last navigation operation was a pop, and the screen that went.
    virtual bool lastOperationWasPop() const = 0;
    virtual DVYScreen disappearingViewController() const = 0;
    virtual void setWindowUserInteractionEnabled(bool enabled) = 0;
    // Shows an alert (title, message) over the top screen.
    virtual void presentAlert(const std::string& title, const std::string& message, bool animated) = 0;
    // The same alert whose one "OK" button runs `ok` when tapped.
    virtual void presentAlertWithOKAction(const std::string& title, const std::string& message, bool animated,
                                          std::function<void()> ok) = 0;
};

// Pushes a getting-ready screen (animated) and continues with `onDisplay`
// once it is on display: after its appearance reached the display when the
// screen takes the block, else once its appear animation has finished.
inline void DVYPushGettingReadyScreen(DVYNavigationHost& navigation, const DVYScreen& screen, std::function<void()> onDisplay) {
    if (screen->setDisplayAnimationCompletionBlock(onDisplay)) navigation.pushViewController(screen, true, nullptr);
    else navigation.pushViewController(screen, true, std::move(onDisplay));
}
