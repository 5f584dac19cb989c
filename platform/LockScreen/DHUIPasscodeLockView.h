// The home screen's passcode keypad, shared by the lock-screen plug-in and
// the login window. Styles: 0 four digits, 1 six digits (both entered on
// round number keys, complete at the last digit), 3 an alphanumeric password
// in a secure field, complete on return. Above the entry: a status text and a
// subtitle. Typed keys work as well as taps on the keys (it takes key input
// while first responder).
//
//   auto keypad = DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(0);
//   keypad->setDelegate(weakDelegate);
//   keypad->updateStatusText("Locked by Ms Smith", "", false);
//   // delegate: passcodeLockViewPasscodeEntered -> check keypad.passcode(), else resetForFailedPasscode()
//   keypad->setBackOffWait(60);     // keys off for a minute of the run loop's clock
//
// The entry is never logged or described. Main thread only.
#pragma once

#include "Foundation/RunLoop.h"
#include "LockScreen/DHUIPasscodeLockViewDelegate.h"
#include "UI/Button.h"
#include "UI/Label.h"
#include "UI/TextField.h"
#include "UI/TextInput.h"

#include <memory>
#include <vector>

class DHUIPasscodeLockView : public vorn::ui::View, public vorn::ui::KeyInput {
public:
    explicit DHUIPasscodeLockView(int style);
    ~DHUIPasscodeLockView() override;

    int style() const { return style_; }
    std::size_t requiredLength() const;  // 4, 6, or 0 for a password
    std::string passcode() const;
    void setDelegate(std::weak_ptr<DHUIPasscodeLockViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void updateStatusText(const std::string& text, const std::string& subtitle, bool animated);
    std::string statusText() const { return status_->text(); }
    std::string statusSubtitle() const { return subtitle_->text(); }
    void resetForFailedPasscode();  // clears the entry with a shake
    void reset();                   // clears the entry
    void setCustomBackgroundColor(const vorn::ui::Color& color);
    void setShowsEmergencyCallButton(bool shows);
    bool showsEmergencyCallButton() const { return !emergency_->isHidden(); }
    const std::shared_ptr<vorn::ui::Button>& emergencyCallButton() const { return emergency_; }
    // Shown or hidden with a 0.25 s fade on the run loop's clock when animated.
    void setKeypadVisible(bool visible, bool animated);
    bool isKeypadVisible() const { return keypadVisible_; }
    double keypadPresentationAlpha() const { return keypad_->presentationAlpha(); }
    // Keys are off until `seconds` of the run loop's clock have passed.
    void setBackOffWait(double seconds);
    bool isBackingOff() const { return backOff_.isValid(); }

    // Key input.
    bool hasText() const override { return !passcode().empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    vorn::ui::TextInputTraits textInputTraits() const override;
    bool canBecomeFirstResponder() const override { return true; }
    bool isTextInput() const override { return style_ == 3; }
    QWidget* keyInputWidget() const override;
    void didBecomeFirstResponder() override;

    void layoutSubviews() override;
    void traitCollectionDidChange(const vorn::ui::TraitCollection& previous) override;
    void draw(QPainter& painter) override;
    vorn::ui::Rect dotsFrame() const { return dots_->frame(); }

private:
    void append(char digit);
    void changed();
    void entered();
    void setKeysEnabled(bool enabled);

    int style_;
    std::string entry_;
    std::weak_ptr<DHUIPasscodeLockViewDelegate> delegate_;
    std::shared_ptr<vorn::ui::Label> status_, subtitle_;
    std::shared_ptr<vorn::ui::View> dots_;
    std::shared_ptr<vorn::ui::TextField> field_;
    std::vector<std::shared_ptr<vorn::ui::Button>> keys_;
    std::shared_ptr<vorn::ui::Button> delete_, emergency_;
    std::shared_ptr<vorn::ui::View> keypad_;
    std::optional<vorn::ui::Color> background_;
    bool keypadVisible_ = true;
    vorn::TimerHandle backOff_;
};

class DHUIPasscodeLockViewFactory {
public:
    // Styles 0, 1 and 3; nullptr (and a logged error) for any other.
    static std::shared_ptr<DHUIPasscodeLockView> passcodeLockViewForStyle(int style);
};
