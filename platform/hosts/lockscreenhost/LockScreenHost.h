// The lock-screen host's work: one host per root (a lock file), its process
// id published as "com.quorvin.lockscreen.hostPID" (0 at exit), and the
// plug-ins that activation files ask for, loaded from the installed bundles
// folder and shown full screen; a plug-in is released when its file goes,
// and its file removed when it disables itself. While a plug-in shows, the
// home screen counts as locked (State.plist "HomeScreenLocked"). Text given
// to type() goes into the keypad of the shown lock as soon as one shows.
#pragma once

#include "Foundation/Bundle.h"
#include "KIP/SystemNotificationCenter.h"
#include "LockScreen/DHLockScreenPluginController.h"
#include "UI/ViewController.h"

#include <map>
#include <memory>
#include <string>

class LockScreenHostController;

class LockScreenHost : public std::enable_shared_from_this<LockScreenHost> {
public:
    explicit LockScreenHost(std::shared_ptr<LockScreenHostController> root);
    ~LockScreenHost();

    vorn::Expected<void> start();  // an error when another host holds the root
    void stop();                   // releases every plug-in and publishes pid 0
    void scan();                   // reads the activation files again
    vorn::Expected<void> disable(const std::string& bundle);
    // Types digits into the shown keypad (kept until a keypad shows).
    void type(const std::string& text);
    bool isShowing(const std::string& bundle) const { return plugins_.count(bundle) > 0; }
    // What a shown plug-in answered about the lock screen around it ("" when not shown).
    std::string answers(const std::string& bundle) const {
        auto it = plugins_.find(bundle);
        return it == plugins_.end() ? std::string() : it->second.answers;
    }

private:
    struct Loaded {
        std::shared_ptr<DHLockScreenPluginController> controller;
        std::shared_ptr<DHLockScreenPluginAgent> agent;
        vorn::Dictionary context;
        std::string answers;  // recorded, not honoured
    };
    void activate(const std::string& bundle, const vorn::Dictionary& context);
    void release(const std::string& bundle);
    void describeLock(const std::string& bundle);
    void typePending();
    void setHomeScreenLocked(bool locked);

    std::shared_ptr<LockScreenHostController> root_;
    std::map<std::string, Loaded> plugins_;
    std::map<std::string, std::string> refused_;  // activation files refused: bundle -> reason, told once
    std::map<std::string, std::string> failed_;   // bundles that could not be shown: bundle -> reason, told once
    int lockFd_ = -1;
    vorn::SystemNotificationCenter::Token token_ = vorn::SystemNotificationCenter::kInvalidToken;
    bool started_ = false;
    std::string pendingTyping_;  // never logged: it may be a passcode
    std::optional<bool> homeScreenLockedBefore_;
};
