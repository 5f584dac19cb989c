#include "DVYUIStyle.h"

#include "UI/Application.h"

#include <QFont>
#include <QFontMetricsF>

using namespace vorn::ui;

Font DVYUIFont(const DVYFont& font) {
    const FontWeight weight = font.weight == DVYFont::Weight::Bold     ? FontWeight::Bold
                              : font.weight == DVYFont::Weight::Medium ? FontWeight::Medium
                                                                      : FontWeight::Regular;
    return Font(font.pointSize, weight);
}

Color DVYUIColor(const DVYColor& color) { return Color::white(color.white, color.alpha); }

void DVYApplyThemeToLabel(const DVYStyle& style, Label& label) {
    label.setTextColor(DVYUIColor(style.overallTextColor()));
    label.setBackgroundColor(Color::clear());
    if (DVYIsRightToLeft() && label.textAlignment() == TextAlignment::Natural) label.setTextAlignment(TextAlignment::Right);
}

void DVYApplyThemeToTitleLabel(const DVYStyle& style, Label& label) {
    DVYApplyThemeToLabel(style, label);
    label.setFont(DVYUIFont(style.headerTitleFont()));
    label.setTextAlignment(TextAlignment::Center);
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
}

Color DVYStandInWallpaperColor(const DVYStyle& style) {
    return style.wallpaperLegibilitySettings().style == 2 ? Color::rgb(0.10, 0.13, 0.22) : Color::rgb(0.80, 0.86, 0.92);
}

void DVYInstallFontMetrics() {
    DVYStyle::setFontMetricsProvider([](double pointSize, DVYFont::Weight weight) {
        DVYFont font{pointSize, weight, 0, 0};
        QFontMetricsF metrics(DVYUIFont(font).toQFont());
        font.ascender = metrics.ascent();
        font.descender = -metrics.descent();
        return font;
    });
}

bool DVYIsRightToLeft() {
    return Application::hasShared() && Application::shared().traitCollection().layoutDirection == LayoutDirection::RightToLeft;
}

void DVYLayOutAvatarRow(TableViewCell& row, View& avatar, double diameter) {
    // Worked out across the whole row, then moved into the content view.
    const Rect bounds = row.bounds(), content = row.contentView()->frame();
    const double inset = DVYStyle::sharedStyle().tableViewContentInset().left;
    Label& label = *row.textLabel();
    double avatarX, labelX, labelEnd;
    if (row.isRightToLeft()) {
        avatarX = bounds.width() - diameter - inset;
        labelX = row.accessoryView() ? row.accessoryView()->frame().maxX() : content.minX();
        labelEnd = avatarX - inset;
    } else {
        avatarX = inset;
        labelX = inset + diameter + inset;
        labelEnd = row.accessoryView() ? row.accessoryView()->frame().minX() : content.maxX();
    }
    avatar.setFrame(Rect(avatarX - content.minX(), (bounds.height() - diameter) / 2, diameter, diameter));
    label.setFrame(Rect(labelX - content.minX(), label.frame().y(), std::max(0.0, labelEnd - labelX), label.frame().height()));
}
