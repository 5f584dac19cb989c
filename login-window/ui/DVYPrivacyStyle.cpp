#include "DVYPrivacyStyle.h"

#include "DVYLegibilityObserver.h"

#include <QFontMetricsF>

DVYPrivacyStyle& DVYPrivacyStyle::sharedStyle() {
    static DVYPrivacyStyle style;
    return style;
}

double DVYPrivacyStyle::ascender(const vorn::ui::Font& font) { return QFontMetricsF(font.toQFont()).ascent(); }
double DVYPrivacyStyle::descender(const vorn::ui::Font& font) { return -QFontMetricsF(font.toQFont()).descent(); }

vorn::ui::Color DVYPrivacyStyle::privacyViewTextColor() const {
    const auto settings = DVYLegibilityObserver::sharedInstance().lockScreenWallpaperLegibilitySettings().value_or(DKLegibilitySettings{});
    return vorn::ui::Color::white(settings.secondaryWhite, settings.secondaryAlpha);
}

double DVYPrivacyStyle::privacyViewBaselineToBottomPadding() const { return descender(privacyViewTextFont()) + 13; }

DVYEdgeInsets DVYPrivacyStyle::managedDevicesEdgeInsets() const {
    return {86 - ascender(managedDevicesTitleFont()), 92, 92, 92};
}

double DVYPrivacyStyle::managedDevicesTitleToTextPadding() const {
    return 54 - ascender(managedDevicesTextFont()) + descender(managedDevicesTitleFont());
}
