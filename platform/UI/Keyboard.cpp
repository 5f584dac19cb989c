#include "UI/Keyboard.h"

#include "Foundation/NotificationCenter.h"
#include "UI/Screen.h"
#include "UI/TextField.h"
#include "UI/View.h"

namespace vorn::ui {

namespace {

constexpr double kDuration = 0.25;

TextInputTraits traitsOf(const View& input) {
    if (auto* field = dynamic_cast<const TextField*>(&input)) return field->textInputTraits();
    if (auto* key = dynamic_cast<const KeyInput*>(&input)) return key->textInputTraits();
    return {};
}

bool hasText(const View& input) {
    if (auto* field = dynamic_cast<const TextField*>(&input)) return field->hasText();
    if (auto* key = dynamic_cast<const KeyInput*>(&input)) return key->hasText();
    return false;
}

Dictionary info(const Rect& frame) {
    Dictionary rect;
    rect.set("x", Value(frame.x()));
    rect.set("y", Value(frame.y()));
    rect.set("width", Value(frame.width()));
    rect.set("height", Value(frame.height()));
    Dictionary d;
    d.set(VornKeyboardFrameEndUserInfoKey, Value(std::move(rect)));
    d.set(VornKeyboardAnimationDurationUserInfoKey, Value(kDuration));
    return d;
}

}  // namespace

Keyboard& Keyboard::shared() {
    static Keyboard keyboard;
    return keyboard;
}

Rect Keyboard::frame() const {
    if (!visible_) return {};
    Rect screen = Screen::main().bounds();
    double height = screen.width() > screen.height() ? 398 : 313;
    return Rect(0, screen.height() - height, screen.width(), height);
}

void Keyboard::show(const View& input) {
    traits_ = traitsOf(input);
    returnKeyEnabled_ = !traits_.enablesReturnKeyAutomatically || hasText(input);
    if (visible_) return;
    auto& center = NotificationCenter::defaultCenter();
    visible_ = true;
    center.post(VornKeyboardWillShowNotification, this, info(frame()));
    center.post(VornKeyboardDidShowNotification, this, info(frame()));
}

void Keyboard::hide() {
    if (!visible_) return;
    auto& center = NotificationCenter::defaultCenter();
    Rect screen = Screen::main().bounds();
    Rect gone(0, screen.height(), screen.width(), frame().height());
    center.post(VornKeyboardWillHideNotification, this, info(gone));
    visible_ = false;
    center.post(VornKeyboardDidHideNotification, this, info(gone));
}

void Keyboard::inputDidChange(const View& input) {
    returnKeyEnabled_ = !traits_.enablesReturnKeyAutomatically || hasText(input);
}

}  // namespace vorn::ui
