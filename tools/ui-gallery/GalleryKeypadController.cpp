#include "GalleryKeypadController.h"

#include "UI/Screen.h"

using namespace vorn::ui;

void GalleryKeypadController::loadView() {
    keypad_ = DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(0);
    keypad_->setFrame(Screen::main().bounds());
    keypad_->setDelegate(std::shared_ptr<DHUIPasscodeLockViewDelegate>(shared_from_this(), this));
    keypad_->updateStatusText("Enter Passcode", "Locked by Ms Smith", false);
    setView(keypad_);
}

void GalleryKeypadController::viewDidAppear(bool) { keypad_->becomeFirstResponder(); }

void GalleryKeypadController::passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& keypad) {
    if (keypad.passcode() == "1234") {
        dismissViewController(true);
        return;
    }
    keypad.resetForFailedPasscode();
    keypad.updateStatusText("Wrong Passcode", "Try again", true);
}
