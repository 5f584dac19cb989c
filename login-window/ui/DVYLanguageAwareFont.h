// How far the glyphs of the process's languages reach beyond a font's line
// (stacked marks above, descending marks below, overhangs at the sides), as
// outsets a label adds around its text so nothing is clipped.
//
//   const DVYEdgeInsets outsets = DVYLanguageAwareOutsets(label->font());
//
// Thread-safe.
#pragma once

#include "DVYStyle.h"
#include "UI/Font.h"

#include <string_view>

// The outsets for the first of the process's languages.
DVYEdgeInsets DVYLanguageAwareOutsets(const vorn::ui::Font& font);
// The outsets for one language (a locale identifier such as "th_TH"); none for scripts that stay in the line.
DVYEdgeInsets DVYLanguageAwareOutsets(const vorn::ui::Font& font, std::string_view language);
