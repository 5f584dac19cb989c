#include "ToyLockScreenController.h"

#include "Foundation/Bundle.h"
#include "KIP/SystemNotificationCenter.h"
#include "LockScreen/DHLockScreenPluginService.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/Screen.h"

using namespace vorn::ui;

std::string ToyLockScreenController::string(const char* key) const {
    const vorn::Value* v = context_.find(key);
    return v && v->asString() ? *v->asString() : std::string();
}

void ToyLockScreenController::pluginWillActivateWithContext(const DHLockScreenPluginActivationContext& context) {
    context_ = context.userInfo();
}

void ToyLockScreenController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    view()->setFrame(Screen::main().bounds());
    vorn::SystemNotificationCenter::shared().post("com.quorvin.pupild.lockScreenPluginDidAppear");
    std::string label = string("lockedByLabel");
    if (label.empty()) label = "Locked";
    if (string("passcode").size() == 4) {
        if (keypad_) return;
        keypad_ = DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(0);
        keypad_->setCustomBackgroundColor(Color(RGBA{0.1, 0.12, 0.2, 0.96}, RGBA{0.1, 0.12, 0.2, 0.96}));
        keypad_->setDelegate(std::shared_ptr<DHUIPasscodeLockViewDelegate>(shared_from_this(), this));
        keypad_->updateStatusText(label, "", false);
        keypad_->setFrame(view()->bounds());
        keypad_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        view()->addSubview(keypad_);
        return;
    }
    if (stack_) return;
    view()->setBackgroundColor(Color(RGBA{0.1, 0.12, 0.2, 0.96}, RGBA{0.1, 0.12, 0.2, 0.96}));
    auto image = std::make_shared<ImageView>(Image::systemImage("lock.circle", 256));
    // The colour of the bundle's own Colors.plist.
    auto bundle = vorn::Bundle::loaded("ToyLockScreen");
    auto tint = bundle ? Color::named("LockScreenInfo", bundle->resourcesPath()) : std::nullopt;
    image->setTintColor(tint.value_or(Color::whiteColor()));
    auto text = std::make_shared<Label>(label);
    text->setFont(Font::preferredFont(TextStyle::Title1));
    text->setTextColor(Color::whiteColor());
    text->setTextAlignment(TextAlignment::Center);
    text->setNumberOfLines(0);
    stack_ = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{image, text});
    stack_->setAxis(LayoutAxis::Vertical);
    stack_->setAlignment(StackAlignment::Center);
    stack_->setSpacing(32);
    stack_->setFixedSize(image.get(), {256, 256});
    Rect b = view()->bounds();
    Size s = stack_->sizeThatFits({b.width() - 40, b.height()});
    stack_->setFrame(Rect(20, b.midY() - 20 - 128, b.width() - 40, s.height));
    stack_->setAutoresizingMask(AutoresizingFlexibleWidth);
    view()->addSubview(stack_);
}

void ToyLockScreenController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (keypad_) keypad_->becomeFirstResponder();
    const vorn::Value* disable = context_.find("disableOnAppear");
    if (disable && disable->boolValue()) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        vorn::RunLoop::main().post([weak] {
            if (weak.lock()) DHLockScreenPluginService().disableLockScreenBundle("ToyLockScreen", std::nullopt);
        });
    }
}

void ToyLockScreenController::passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& keypad) {
    if (keypad.passcode() == string("passcode")) {
        vorn::SystemNotificationCenter::shared().post("com.quorvin.pupild.lockScreenPluginWantsDismissal");
        return;
    }
    keypad.resetForFailedPasscode();
}

DH_REGISTER_LOCK_SCREEN_PLUGIN(ToyLockScreenController)
