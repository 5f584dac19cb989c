#include "UI/Font.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

namespace vorn::ui {

double Font::pointSizeFor(TextStyle style) {
    switch (style) {
    case TextStyle::LargeTitle: return 34;
    case TextStyle::Title1: return 28;
    case TextStyle::Title2: return 22;
    case TextStyle::Title3: return 20;
    case TextStyle::Headline: return 17;
    case TextStyle::Body: return 17;
    case TextStyle::Callout: return 16;
    case TextStyle::Subheadline: return 15;
    case TextStyle::Footnote: return 13;
    case TextStyle::Caption1: return 12;
    case TextStyle::Caption2: return 11;
    }
    return 17;
}

Font Font::preferredFont(TextStyle style, double contentSizeScale) {
    double size = std::round(pointSizeFor(style) * (contentSizeScale > 0 ? contentSizeScale : 1.0));
    return Font(size, style == TextStyle::Headline ? FontWeight::Semibold : FontWeight::Regular);
}

QFont Font::toQFont() const {
    QFont font(weight_ >= FontWeight::Semibold ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Sans"));
    if (monospaced_) font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    // One point is one pixel at scale 1.
    font.setPixelSize(std::max(1, int(std::lround(pointSize_))));
    font.setWeight(weight_ >= FontWeight::Bold ? QFont::Bold
                   : weight_ >= FontWeight::Semibold ? QFont::DemiBold
                   : weight_ >= FontWeight::Medium ? QFont::Medium
                                                   : QFont::Normal);
    return font;
}

double Font::lineHeight() const { return QFontMetricsF(toQFont()).height(); }

}  // namespace vorn::ui
