#include "DVYStyle.h"

#include "DVYLegibilityObserver.h"

#include <algorithm>
#include <mutex>

namespace {

struct ScreenSize {
    double width = 768, height = 1024;
};
ScreenSize& mainScreen() {
    static ScreenSize size;
    return size;
}
DVYStyle::FontMetricsProvider& metricsProvider() {
    static DVYStyle::FontMetricsProvider provider;
    return provider;
}

}  // namespace

void DVYStyle::setMainScreenSize(double width, double height) { mainScreen() = {width, height}; }

bool DVYStyle::isDeviceXL() {
    static const bool xl = isDeviceXLForFixedWidth(std::min(mainScreen().width, mainScreen().height));
    return xl;
}

void DVYStyle::setFontMetricsProvider(FontMetricsProvider provider) { metricsProvider() = std::move(provider); }

DVYFont DVYStyle::font(double pointSize, DVYFont::Weight weight) {
    if (metricsProvider()) return metricsProvider()(pointSize, weight);
    // A system sans font's proportions.
    return DVYFont{pointSize, weight, pointSize * 0.952, -pointSize * 0.241};
}

DVYStyle& DVYStyle::sharedStyle() {
    static DVYStyle style(0, isDeviceXL());
    return style;
}

DVYStyle& DVYStyle::sharedStyleForLoggedInState() {
    static DVYStyle style(1, isDeviceXL());
    return style;
}

DVYStyle::DVYStyle(std::int64_t wallpaperVariant, bool isXL) : wallpaperVariant_(wallpaperVariant), isXL_(isXL) {}

DKLegibilitySettings DVYStyle::wallpaperLegibilitySettings() const {
    DVYLegibilityObserver& observer = legibilityObserver_ ? *legibilityObserver_ : DVYLegibilityObserver::sharedInstance();
    auto settings = wallpaperVariant_ == 1 ? observer.homeScreenWallpaperLegibilitySettings()
                                           : observer.lockScreenWallpaperLegibilitySettings();
    static const DKLegibilitySettings fallback = DKLegibilitySettings::withStyle(1);
    return settings.value_or(fallback);
}

std::int64_t DVYStyle::statusBarStyle() const { return wallpaperLegibilitySettings().style == 1 ? 1 : 0; }
std::int64_t DVYStyle::avatarStyle() const { return wallpaperLegibilitySettings().style == 2 ? 2 : 3; }

DVYColor DVYStyle::monogramGroupImageColor() const {
    return wallpaperLegibilitySettings().style == 1 ? DVYColor{1.0, 0.65} : DVYColor{0.0, 0.3};
}

DVYColor DVYStyle::overallTextColor() const {
    auto s = wallpaperLegibilitySettings();
    return {s.primaryWhite, s.primaryAlpha};
}

DVYColor DVYStyle::secondaryColor() const {
    auto s = wallpaperLegibilitySettings();
    return {s.secondaryWhite, s.secondaryAlpha};
}

DVYColor DVYStyle::chevronColor() const { return {overallTextColor().white, 0.25}; }

DVYFont DVYStyle::headerTitleFont() const { return font(48, DVYFont::Weight::Bold); }
DVYFont DVYStyle::headerSubTitleFont() const { return font(20); }
DVYFont DVYStyle::hintFont() const { return font(14); }
DVYFont DVYStyle::tableCellFont() const { return font(17, DVYFont::Weight::Medium); }
DVYFont DVYStyle::footerButtonFont() const { return font(22); }

double DVYStyle::baselineHintInsetForPasscodeStyle(std::int64_t passcodeStyle) const {
    if (passcodeStyle >= 0 && passcodeStyle <= 2) return isXL_ ? 308 : 200;
    return isXL_ ? 716 : 600;
}

DVYEdgeInsets DVYStyle::edgeInsetsForHeader() const {
    const DVYFont title = headerTitleFont();
    return {(isXL_ ? 200.0 : 156.0) - title.ascender, 16, title.descender + 56, 16};
}

double DVYStyle::titleToSubTitleSpacing() const { return headerTitleFont().descender + 48 - headerSubTitleFont().ascender; }

DVYEdgeInsets DVYStyle::edgeInsetsForFooterButton() const { return {0, 68, font(12).descender + 32, 68}; }

double DVYStyle::baselineInsetForFooterButton() const { return 36 - footerButtonFont().ascender; }

double DVYStyle::fixedWidthForClassTable() const {
    const double shorter = std::min(mainScreen().width, mainScreen().height);
    return shorter - 2 * (isXL_ ? 244.0 : 115.0);
}

const char* DVYVibrantButtonImageName(std::int64_t imageType) {
    switch (imageType) {
        case 0: return "SignIn";
        case 1: return "ClassSilhouette";
        case 2: return "ChangeUser";
        case 3: return "Cancel";
        case 4: return "Guest";
        default: return "";
    }
}
