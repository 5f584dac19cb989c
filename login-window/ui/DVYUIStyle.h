// The shared style in the UI toolkit's terms: fonts, colours and the two
// label themes, and the window's reading direction.
#pragma once

#include "DVYStyle.h"
#include "UI/Color.h"
#include "UI/Font.h"
#include "UI/Label.h"
#include "UI/TableViewCell.h"

vorn::ui::Font DVYUIFont(const DVYFont& font);
vorn::ui::Color DVYUIColor(const DVYColor& color);
// Text colour overallTextColor, clear background.
void DVYApplyThemeToLabel(const DVYStyle& style, vorn::ui::Label& label);
// That, with headerTitleFont, centred; one line that shrinks to fit.
void DVYApplyThemeToTitleLabel(const DVYStyle& style, vorn::ui::Label& label);
// With no wallpaper drawn behind the window on this platform, a plain colour
// of the style's wallpaper legibility stands in for it (dark for style 2).
vorn::ui::Color DVYStandInWallpaperColor(const DVYStyle& style);
// Font metrics from the toolkit's fonts, for DVYStyle's insets.
void DVYInstallFontMetrics();
// Whether the window reads right to left: the toolkit's layout direction,
// which start-up sets from the language of the window's texts.
bool DVYIsRightToLeft();
// A roster row's avatar and name, in the row's reading direction: the avatar
// of the given diameter tableViewContentInset from the row's leading end and
// centred vertically, the text label (its own y and height) from an inset
// past the avatar to the accessory, never narrower than 0. Frames are placed
// in the content view, which the toolkit puts beside the accessory.
void DVYLayOutAvatarRow(vorn::ui::TableViewCell& row, vorn::ui::View& avatar, double diameter);
