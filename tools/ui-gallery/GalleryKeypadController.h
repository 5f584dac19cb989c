// The passcode keypad full screen: 1234 opens it, any other code shakes it,
// Cancel closes it.
#pragma once

#include "LockScreen/DHUIPasscodeLockView.h"
#include "UI/ViewController.h"

class GalleryKeypadController : public vorn::ui::ViewController, public DHUIPasscodeLockViewDelegate {
public:
    void loadView() override;
    void viewDidAppear(bool animated) override;
    void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& keypad) override;
    void passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView&) override { dismissViewController(true); }

private:
    std::shared_ptr<DHUIPasscodeLockView> keypad_;
};
