// A one-line text field on Qt's line edit: placeholder, font, traits (secure
// entry, keyboard type, return key), a delegate that may refuse changes and
// answers the return key, and the control events EditingDidBegin,
// EditingChanged, EditingDidEnd and EditingDidEndOnExit.
//
// Text being composed by an input method (pre-edit) is marked text: it shows
// in the field but is not part of text(), and no EditingChanged is sent for
// it until it is committed.
#pragma once

#include "UI/Control.h"
#include "UI/Font.h"
#include "UI/Label.h"
#include "UI/TextInput.h"

class QLineEdit;

// Posted (object: the field) after every committed change of a field's text by the user.
inline constexpr const char* VornTextFieldTextDidChangeNotification = "VornTextFieldTextDidChangeNotification";

namespace vorn::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    // UTF-8 byte range of the text being replaced, and the replacement.
    virtual bool textFieldShouldChangeCharacters(TextField&, std::size_t /*location*/, std::size_t /*length*/,
                                                 const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
};

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

class TextField : public Control {
public:
    explicit TextField(Rect frame = {});
    ~TextField() override;

    std::string text() const;
    void setText(const std::string& text);
    bool hasText() const { return !text().empty(); }
    std::string markedText() const { return marked_; }  // pre-edit text, not yet committed
    std::string placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    void setFont(const Font& font);
    Font font() const { return font_; }
    void setTextColor(std::optional<Color> color);
    // The placeholder's colour; nullopt: the system's placeholder colour.
    void setPlaceholderColor(std::optional<Color> color);
    std::optional<Color> placeholderColor() const { return placeholderColor_; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);  // Natural (the default): the leading edge
    void setBorderStyle(TextBorderStyle style);
    void setClearButtonShown(bool shown);

    TextInputTraits textInputTraits() const { return traits_; }
    void setTextInputTraits(const TextInputTraits& traits);
    void setSecureTextEntry(bool secure);
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool isTextInput() const override { return true; }
    bool handlesTouches() const override { return isEnabled(); }
    std::string visibleText() const override;
    std::string accessibilityValue() const override;
    QLineEdit* lineEdit() const { return edit_; }
    QWidget* keyInputWidget() const override;
    Size intrinsicContentSize() const override;
    void setEnabled(bool enabled) override;

protected:
    void layoutSubviews() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void didTapInside() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;

private:
    class Filter;
    class Validator;
    void applyStyle();
    void returnPressed();
    void textDidChange();

    QLineEdit* edit_;  // owned by the view's widget
    std::unique_ptr<Filter> filter_;
    Validator* validator_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    std::string placeholder_;
    std::string marked_;
    Font font_ = Font::preferredFont(TextStyle::Body);
    std::optional<Color> textColor_;
    std::optional<Color> placeholderColor_;
    TextBorderStyle border_ = TextBorderStyle::None;
    TextAlignment alignment_ = TextAlignment::Natural;
    TextInputTraits traits_;
    bool focusing_ = false;
    bool settingText_ = false;
    std::string acceptedText_;
};

}  // namespace vorn::ui
