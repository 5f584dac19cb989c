// Colours with a light and a dark value, resolved for a trait collection when
// drawn. System colours and named colours of a bundle:
//
//   Color tint = Color::named("LockScreenInfo", bundleResources).value_or(Color::label());
//   painter.setPen(tint.resolved(view.traitCollection()).toQColor());
//
// A bundle's colours are read from <resources>/Colors.plist, a dictionary of
// name -> {"light": "#RRGGBB[AA]", "dark": "#RRGGBB[AA]"} (or one string).
#pragma once

#include "UI/TraitCollection.h"

#include <optional>
#include <string>

class QColor;

namespace vorn::ui {

struct RGBA {
    double r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Color {
public:
    Color() = default;  // clear
    Color(RGBA light, RGBA dark) : light_(light), dark_(dark) {}
    static Color rgb(double r, double g, double b, double a = 1.0) { return Color(RGBA{r, g, b, a}, RGBA{r, g, b, a}); }
    static Color white(double w, double a = 1.0) { return rgb(w, w, w, a); }
    static std::optional<Color> fromHex(const std::string& hex);  // "#RRGGBB" or "#RRGGBBAA"

    static Color clear() { return {}; }
    static Color black() { return white(0); }
    static Color whiteColor() { return white(1); }
    static Color systemBlue();
    static Color systemRed();
    static Color systemGreen();
    static Color systemGray();
    static Color label();
    static Color secondaryLabel();
    static Color tertiaryLabel();
    static Color placeholderText();
    static Color separator();
    static Color systemBackground();
    static Color secondarySystemBackground();
    static Color systemGroupedBackground();
    static Color secondarySystemGroupedBackground();
    static Color dimming();  // behind alerts and sheets

    // A colour of a bundle's Colors.plist; nothing when the bundle has no such colour.
    static std::optional<Color> named(const std::string& name, const std::string& bundleResourcesFolder);

    RGBA resolved(const TraitCollection& traits) const {
        return traits.userInterfaceStyle == UserInterfaceStyle::Dark ? dark_ : light_;
    }
    RGBA resolved(UserInterfaceStyle style) const { return style == UserInterfaceStyle::Dark ? dark_ : light_; }
    QColor toQColor(const TraitCollection& traits) const;
    Color withAlpha(double a) const;
    bool isClear() const { return light_.a == 0 && dark_.a == 0; }
    friend bool operator==(const Color&, const Color&) = default;

private:
    RGBA light_{}, dark_{};
};

}  // namespace vorn::ui
