// What the login window's view-stack code reads of a screen before it shows:
// the optional hooks (an empty answer means the screen does not implement
// the hook, and the default holds), and whether it is one of the screens the
// transitions and the recent-users registry care about.
#pragma once

#include "Lobby/LYUser.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DVYNavigationViewControllerProtocol {
public:
    virtual ~DVYNavigationViewControllerProtocol() = default;
    // The screen's class name, for logs and tests ("DVYGettingReadyViewController").
    virtual std::string screenName() const = 0;

    virtual std::shared_ptr<LYUser> userForStatusBarDisplay() const { return nullptr; }
    virtual std::optional<bool> shouldSetIdleTimerAsIfLocked() const { return std::nullopt; }  // default NO
    virtual std::optional<bool> shouldAllowUIUpdate() const { return std::nullopt; }          // default YES
    virtual std::optional<bool> suppressesWiFiPicker() const { return std::nullopt; }         // default NO
    // The platform's shouldAutorotate, read the same way.
    virtual std::optional<bool> platformShouldAutorotate() const { return std::nullopt; }     // default YES

    virtual bool isGettingReadyViewController() const { return false; }
    // The getting-ready screen takes the block its pusher continues with and
    // runs it once its appearance is on display; other screens refuse it.
    virtual bool setDisplayAnimationCompletionBlock(std::function<void()>) { return false; }
    virtual bool adoptsRecentUsersViewing() const { return false; }
    // Every screen of the login window shows while the device is locked.
    bool canShowWhileLocked() const { return true; }
};

using DVYScreen = std::shared_ptr<DVYNavigationViewControllerProtocol>;
using DVYScreenStack = std::vector<DVYScreen>;
