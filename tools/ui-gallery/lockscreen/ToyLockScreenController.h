// A toy lock-screen plug-in for the gallery and the host's tests: the
// passcode keypad when the context holds a four-character "passcode", else
// a lock symbol and "lockedByLabel". It posts the teacher lock's two notices
// (appearing; the right passcode entered) and disables itself when the
// context asks for it ("disableOnAppear").
#pragma once

#include "LockScreen/DHLockScreenPluginController.h"
#include "LockScreen/DHLockScreenPluginViewController.h"
#include "LockScreen/DHUIPasscodeLockView.h"
#include "UI/StackView.h"
#include "UI/ViewController.h"

class ToyLockScreenController : public vorn::ui::ViewController,
                                public DHLockScreenPluginController,
                                public DHLockScreenPluginViewController,
                                public DHUIPasscodeLockViewDelegate {
public:
    void pluginWillActivateWithContext(const DHLockScreenPluginActivationContext& context) override;
    std::int64_t pluginPriority() override { return 500; }
    std::shared_ptr<vorn::ui::ViewController> pluginViewController() override { return shared_from_this(); }
    void setPluginAgent(std::weak_ptr<DHLockScreenPluginAgent> agent) override { agent_ = std::move(agent); }
    std::shared_ptr<DHLockScreenPluginAgent> pluginAgent() const override { return agent_.lock(); }
    bool allowsUnlocking() override { return false; }
    bool viewWantsFullscreenLayout() override { return true; }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& keypad) override;

private:
    std::string string(const char* key) const;
    vorn::Dictionary context_;
    std::weak_ptr<DHLockScreenPluginAgent> agent_;
    std::shared_ptr<DHUIPasscodeLockView> keypad_;
    std::shared_ptr<vorn::ui::StackView> stack_;
};
