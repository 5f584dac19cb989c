// The login window's one source of fonts, colours, insets and sizes: a
// login instance (lock-screen wallpaper, variant 0) and a logged-in one
// (home-screen wallpaper, variant 1). Colours follow the wallpaper's
// legibility; several sizes differ on XL devices, whose main screen's
// fixed-orientation width is more than 834 points.
//
//   auto& style = DVYStyle::sharedStyle();
//   double bottom = style.bottomInset();
//   DVYColor text = style.overallTextColor();
//
// Font metrics come from the UI layer's font provider once it is set
// (setFontMetricsProvider); until then a system-font approximation holds.
// Main thread only; the instances and the XL answer are made once.
#pragma once

#include "Deckhall/DKHomeScreenServices.h"

#include <cstdint>
#include <functional>
#include <optional>

class DVYLegibilityObserver;

struct DVYColor {
    double white = 0, alpha = 1;
    friend bool operator==(const DVYColor&, const DVYColor&) = default;
};

struct DVYFont {
    enum class Weight { Regular, Medium, Bold };
    double pointSize = 17;
    Weight weight = Weight::Regular;
    double ascender = 0;   // above the baseline, positive
    double descender = 0;  // below it, negative
};

struct DVYEdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const DVYEdgeInsets&, const DVYEdgeInsets&) = default;
};

class DVYStyle {
public:
    static DVYStyle& sharedStyle();
    static DVYStyle& sharedStyleForLoggedInState();
    // The main screen's size, given once at start-up (points).
    static void setMainScreenSize(double width, double height);
    static bool isDeviceXL();
    static bool isDeviceXLForFixedWidth(double width) { return width > 834.0; }
    using FontMetricsProvider = std::function<DVYFont(double pointSize, DVYFont::Weight weight)>;
    static void setFontMetricsProvider(FontMetricsProvider provider);

    DVYStyle(std::int64_t wallpaperVariant, bool isXL);
    std::int64_t wallpaperVariant() const { return wallpaperVariant_; }
    void setLegibilityObserver(DVYLegibilityObserver* observer) { legibilityObserver_ = observer; }

    DKLegibilitySettings wallpaperLegibilitySettings() const;
    std::int64_t statusBarStyle() const;
    std::int64_t avatarStyle() const;
    DVYColor monogramGroupImageColor() const;
    std::int64_t activityIndicatorViewStyle() const { return 100; }
    DVYColor overallTextColor() const;
    DVYColor secondaryColor() const;
    DVYColor chevronColor() const;
    DVYFont headerTitleFont() const;
    double headerTitleMinimumScaleFactor() const { return 30.0 / 48.0; }
    DVYFont headerSubTitleFont() const;
    DVYFont hintFont() const;
    DVYFont tableCellFont() const;
    DVYFont footerButtonFont() const;
    double baselineHintInsetForPasscodeStyle(std::int64_t passcodeStyle) const;
    double sideInsetForHintLabel() const { return isXL_ ? 100 : 60; }
    DVYEdgeInsets edgeInsetsForHeader() const;
    double titleToSubTitleSpacing() const;
    DVYEdgeInsets tableViewSeperatorInset() const { return {0, 15, 0, 15}; }
    DVYEdgeInsets tableViewContentInset() const { return {0, 15, 0, 0}; }
    DVYColor tableViewSeperatorColor() const { return {0.8784313725490196, 0.6}; }
    DVYEdgeInsets edgeInsetsForFooterButton() const;
    double footerButtonWidth() const { return 115; }
    double baselineInsetForFooterButton() const;
    double baselineInsetForSpinner() const { return 56; }
    double bottomInset() const { return isXL_ ? 128 : 104; }
    double singleLineCellHeightForTable() const { return 60; }
    double fixedWidthForClassTable() const;
    std::int64_t numberOfRecentUsersToShow() const { return isXL_ ? 12 : 8; }

    static DVYFont font(double pointSize, DVYFont::Weight weight = DVYFont::Weight::Regular);

private:
    std::int64_t wallpaperVariant_;
    bool isXL_;
    DVYLegibilityObserver* legibilityObserver_ = nullptr;
};

// The glyph image of a vibrant button by its type ("SignIn", "ClassSilhouette",
// "ChangeUser", "Cancel", "Guest"); empty for any other type.
const char* DVYVibrantButtonImageName(std::int64_t imageType);
