// The on-screen keyboard's model: it shows while a text input is first
// responder and hides when none is, posting the notices below on the default
// notification center (user info: the end frame and the animation duration),
// and says whether its return key is enabled.
//
//   auto token = NotificationCenter::defaultCenter().addObserver(VornKeyboardWillShowNotification, nullptr, ...);
//   Keyboard::shared().frame();           // in screen coordinates; empty while hidden
//
// No keys are drawn: typing comes from the hardware keyboard (or QTest).
#pragma once

#include "UI/Geometry.h"
#include "UI/TextInput.h"

namespace vorn::ui {

class View;

inline constexpr const char* VornKeyboardWillShowNotification = "VornKeyboardWillShowNotification";
inline constexpr const char* VornKeyboardDidShowNotification = "VornKeyboardDidShowNotification";
inline constexpr const char* VornKeyboardWillHideNotification = "VornKeyboardWillHideNotification";
inline constexpr const char* VornKeyboardDidHideNotification = "VornKeyboardDidHideNotification";
inline constexpr const char* VornKeyboardFrameEndUserInfoKey = "VornKeyboardFrameEndUserInfoKey";  // {x, y, width, height}
inline constexpr const char* VornKeyboardAnimationDurationUserInfoKey = "VornKeyboardAnimationDurationUserInfoKey";

class Keyboard {
public:
    static Keyboard& shared();
    bool isVisible() const { return visible_; }
    Rect frame() const;
    TextInputTraits traits() const { return traits_; }
    bool isReturnKeyEnabled() const { return returnKeyEnabled_; }

    // From the toolkit.
    void show(const View& input);
    void hide();
    void inputDidChange(const View& input);  // text changed: the return-key flag follows
    // An input that never returns (a PIN pad) turns the key off while it is first responder.
    void setReturnKeyEnabled(bool enabled) { returnKeyEnabled_ = enabled; }

private:
    bool visible_ = false;
    bool returnKeyEnabled_ = true;
    TextInputTraits traits_;
};

}  // namespace vorn::ui
