// The teacher's lock screen, the principal class of the OrvelleLockScreen
// bundle. The lock-screen host makes it with the plain constructor when
// pupild's lock-screen monitor enables the bundle, activates it with the
// context {"lockedByLabel", "passcode", "pupildPID"} and shows its view:
// a four-digit keypad when the passcode has four characters, else a lock
// symbol over the label that names who locked the device.
//
//   auto lock = DHLockScreenPluginRegistry::shared().make("OrvelleLockScreenPluginController");
//   lock->pluginWillActivateWithContext(DHLockScreenPluginActivationContext(context));
//   hostController->showPlugin(lock->pluginViewController(), lock->pluginPriority());
//
// It answers only with two system-wide notifications, "…lockScreenPluginDidAppear"
// at each appearance and "…lockScreenPluginWantsDismissal" when the right
// passcode is typed, and it disables its own bundle when pupild's process
// ends (or cannot be watched), so no lock outlives the daemon that can end it.
// Five wrong passcodes in a row turn the keypad off for 60 s, doubling with
// each further failure up to 15 min.
//
// The passcode and the context are never logged or described; typed digits
// are compared and dropped. Main thread only.
#pragma once

#include "Foundation/DispatchProcessSource.h"
#include "Foundation/Value.h"
#include "LockScreen/DHLockScreenPluginController.h"
#include "LockScreen/DHLockScreenPluginViewController.h"
#include "LockScreen/DHUIPasscodeLockView.h"
#include "LockScreen/DHUIPasscodeLockViewDelegate.h"
#include "UI/Image.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/StackView.h"
#include "UI/ViewController.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

class OrvelleLockScreenPluginController : public vorn::ui::ViewController,
                                          public DHLockScreenPluginController,
                                          public DHLockScreenPluginViewController,
                                          public DHUIPasscodeLockViewDelegate {
public:
    ~OrvelleLockScreenPluginController() override;

    // The context's entries; a value of the wrong kind counts as absent.
    std::optional<std::string> passcode() const;
    std::optional<std::string> lockedByLabel() const;
    pid_t pupildPID() const;  // 0 when absent or not a positive process id
    std::optional<vorn::ui::Image> lockedImage() const;

    // DHLockScreenPluginController
    void pluginWillActivateWithContext(const DHLockScreenPluginActivationContext& context) override;
    std::int64_t pluginPriority() override { return 500; }
    std::shared_ptr<vorn::ui::ViewController> pluginViewController() override { return shared_from_this(); }
    std::shared_ptr<DHLockScreenPluginMutableAppearanceContext> pluginAppearance() override;
    bool pluginAnimatesAppearanceTransition(bool) override { return true; }
    void setPluginAgent(std::weak_ptr<DHLockScreenPluginAgent> agent) override { pluginAgent_ = std::move(agent); }
    std::shared_ptr<DHLockScreenPluginAgent> pluginAgent() const override { return pluginAgent_.lock(); }

    // DHLockScreenPluginViewController
    bool allowsUnlocking() override { return false; }
    bool viewWantsFullscreenLayout() override { return true; }
    bool shouldShowLockStatusBarTime() override { return true; }
    bool allowsNotificationCenter() override { return false; }
    bool allowsControlCenter() override { return false; }
    bool allowsTimer() override { return false; }
    bool allowsLockScreenHint() override { return false; }
    bool showDate() override { return true; }
    bool showDateView() override { return true; }
    bool showStatusBar() override { return true; }
    bool allowsLockScreenCamera() override { return false; }
    bool allowsLockScreenMediaControls() override { return false; }
    bool allowsPhotoSlideshow() override { return false; }
    bool allowsParlo() override { return false; }
    bool wantsFingroAutoUnlock() override { return false; }
    bool allowsLogout() override { return false; }
    bool canShowWhileLocked() override { return true; }

    // DHUIPasscodeLockViewDelegate
    void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& lockView) override;
    void passcodeLockViewBackOffDidEnd(DHUIPasscodeLockView& lockView) override;

    // ViewController
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // After this many wrong passcodes in a row the keypad waits, first this long, doubling up to the cap.
    static constexpr int kFreeAttempts = 5;
    static constexpr double kFirstBackOffSeconds = 60;
    static constexpr double kMaximumBackOffSeconds = 15 * 60;
    static double backOffSecondsAfterFailures(int failures);  // 0 while attempts are free

private:
    std::string displayedLabel() const;
    bool wantsKeypad() const;
    void showContent();  // the keypad or the stack for the current context
    void buildKeypad(const std::string& label);
    void buildStack(const std::string& label);
    void removeKeypad();
    void removeStack();
    std::string backOffText() const;
    void startProcessExitWatch();
    void cancelProcessExitWatch();
    void pupildDidTerminate();
    void disableOwnBundle();

    vorn::Dictionary lockScreenPluginContext_;
    std::shared_ptr<vorn::DispatchProcessSource> pupildTerminatedSource_;
    std::shared_ptr<DHUIPasscodeLockView> contentLockView_;
    std::shared_ptr<vorn::ui::StackView> stackView_;
    std::shared_ptr<vorn::ui::Label> customLabel_;
    std::shared_ptr<vorn::ui::ImageView> imageView_;
    std::weak_ptr<DHLockScreenPluginAgent> pluginAgent_;
    int failedAttempts_ = 0;  // wrong passcodes in a row since the last activation or right one
};
