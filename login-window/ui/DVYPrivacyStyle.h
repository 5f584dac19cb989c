// Fonts, colours and spacing of the privacy footer and the managed-devices pane.
//
//   auto& style = DVYPrivacyStyle::sharedStyle();
//   label->setFont(style.privacyViewTextFont());
//
// Main thread.
#pragma once

#include "DVYStyle.h"
#include "UI/Color.h"
#include "UI/Font.h"

class DVYPrivacyStyle {
public:
    static DVYPrivacyStyle& sharedStyle();

    vorn::ui::Font privacyViewTextFont() const { return vorn::ui::Font::systemFont(10); }
    // The secondary colour of the lock-screen wallpaper's legibility settings.
    vorn::ui::Color privacyViewTextColor() const;
    double privacyViewBaselineToBottomPadding() const;
    vorn::ui::Font managedDevicesTextFont() const { return vorn::ui::Font::systemFont(18); }
    vorn::ui::Color managedDevicesTextColor() const { return vorn::ui::Color::label(); }
    // Thin in the platform; our fonts have no thinner weight than regular.
    vorn::ui::Font managedDevicesTitleFont() const { return vorn::ui::Font::systemFont(48); }
    DVYEdgeInsets managedDevicesEdgeInsets() const;
    double managedDevicesTitleToTextPadding() const;

    // Above the baseline (positive) and below it (negative) for a font of the toolkit.
    static double ascender(const vorn::ui::Font& font);
    static double descender(const vorn::ui::Font& font);
};
