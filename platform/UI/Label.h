// A read-only text: font, colour, alignment, number of lines (0: any) and
// truncation with an ellipsis. Its text is its accessibility label.
#pragma once

#include "UI/Font.h"
#include "UI/View.h"

namespace vorn::ui {

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

class Label : public View {
public:
    explicit Label(std::string text = {}, Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    Font font() const { return font_; }
    void setFont(const Font& font);
    std::optional<Color> textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color);  // nothing: the label colour
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjusts_ = adjusts; setNeedsDisplay(); }
    double minimumScaleFactor = 0.5;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; setNeedsDisplay(); }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(QPainter& painter) override;
    std::string visibleText() const override { return text_; }
    std::uint64_t accessibilityTraits() const override;

private:
    std::string text_;
    Font font_ = Font::preferredFont(TextStyle::Body);
    std::optional<Color> textColor_;
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    bool adjusts_ = false;
    bool enabled_ = true;
};

// Shared by controls that draw text.
int qtAlignment(TextAlignment alignment, bool rightToLeft = false);
Size measureText(const std::string& text, const Font& font, double maxWidth, int lines);

}  // namespace vorn::ui
