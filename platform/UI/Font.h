// Fonts: DejaVu Sans at a point size and weight, and the preferred font of a
// text style (sizes of the default text size, scaled by the traits' content size).
//
//   label->setFont(Font::preferredFont(TextStyle::Title1));
#pragma once

#include <string>

class QFont;

namespace vorn::ui {

enum class TextStyle { LargeTitle, Title1, Title2, Title3, Headline, Body, Callout, Subheadline, Footnote, Caption1, Caption2 };
enum class FontWeight { Regular = 400, Medium = 500, Semibold = 600, Bold = 700 };

class Font {
public:
    Font() = default;
    Font(double pointSize, FontWeight weight = FontWeight::Regular, bool monospacedDigits = false)
        : pointSize_(pointSize), weight_(weight), monospaced_(monospacedDigits) {}
    static Font systemFont(double pointSize, FontWeight weight = FontWeight::Regular) { return Font(pointSize, weight); }
    static Font boldSystemFont(double pointSize) { return Font(pointSize, FontWeight::Bold); }
    static Font monospacedDigitSystemFont(double pointSize, FontWeight weight = FontWeight::Regular) {
        return Font(pointSize, weight, true);
    }
    static Font preferredFont(TextStyle style, double contentSizeScale = 1.0);
    static double pointSizeFor(TextStyle style);

    double pointSize() const { return pointSize_; }
    FontWeight weight() const { return weight_; }
    Font withSize(double size) const { return Font(size, weight_, monospaced_); }
    double lineHeight() const;
    QFont toQFont() const;
    friend bool operator==(const Font&, const Font&) = default;

private:
    double pointSize_ = 17;
    FontWeight weight_ = FontWeight::Regular;
    bool monospaced_ = false;
};

}  // namespace vorn::ui
