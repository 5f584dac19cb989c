// Several lines of text, editable or read-only, that scroll within the view
// (Qt's plain text edit); sends EditingChanged as text is committed.
#pragma once

#include "UI/Control.h"
#include "UI/Font.h"

class QPlainTextEdit;

namespace vorn::ui {

class TextView : public Control {
public:
    explicit TextView(Rect frame = {});
    std::string text() const;
    void setText(const std::string& text);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    void setFont(const Font& font);
    void setTextColor(std::optional<Color> color);
    bool canBecomeFirstResponder() const override { return editable_; }
    bool isTextInput() const override { return editable_; }
    bool handlesTouches() const override { return true; }
    QWidget* keyInputWidget() const override;
    std::string visibleText() const override { return text(); }
    void layoutSubviews() override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;

private:
    void applyStyle();
    QPlainTextEdit* edit_;  // owned by the view's widget
    bool editable_ = true;
    Font font_ = Font::preferredFont(TextStyle::Body);
    std::optional<Color> textColor_;
    bool setting_ = false;
};

}  // namespace vorn::ui
