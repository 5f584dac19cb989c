// A push button: a title and/or an image per control state, drawn in the
// tint colour (system buttons) or the given colours; sends TouchUpInside and
// PrimaryActionTriggered when tapped.
#pragma once

#include "UI/Control.h"
#include "UI/Font.h"
#include "UI/Image.h"

#include <map>

namespace vorn::ui {

enum class ButtonType { Custom = 0, System = 1 };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::System, Rect frame = {});
    static std::shared_ptr<Button> withTitle(const std::string& title, std::function<void()> tapped = {});

    ButtonType buttonType() const { return type_; }
    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    std::string title(unsigned state = ControlStateNormal) const;
    std::string currentTitle() const;
    void setTitleColor(const Color& color, unsigned state = ControlStateNormal);
    void setImage(std::optional<Image> image, unsigned state = ControlStateNormal);
    std::optional<Image> currentImage() const;
    void setFont(const Font& font) { font_ = font; setNeedsDisplay(); }
    Font font() const { return font_; }
    void setContentEdgeInsets(EdgeInsets insets) { insets_ = insets; }
    double imageTitleSpacing = 6;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({}); }
    void draw(QPainter& painter) override;
    std::string visibleText() const override { return currentTitle(); }
    std::uint64_t accessibilityTraits() const override { return Control::accessibilityTraits() | AccessibilityTrait::Button; }

protected:
    std::uint32_t primaryActionEvents() const override { return ControlEvent::PrimaryActionTriggered; }

private:
    template <class T> const T* forState(const std::map<unsigned, T>& table) const;
    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Image> images_;
    Font font_ = Font::preferredFont(TextStyle::Body);
    EdgeInsets insets_{6, 10, 6, 10};
};

}  // namespace vorn::ui
