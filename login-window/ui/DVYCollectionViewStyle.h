// The metric tables of the user grids: avatar size, rows and columns and the
// gaps between them by the number of users, one set for XL devices and one
// for the others, and the name band's font metrics.
//
//   auto& style = DVYCollectionViewStyle::sharedStyle();
//   vorn::ui::Size item = style.itemSizeForItemCount(11);   // 76 x (76 + name band)
//   auto [rows, columns] = style.gridInfoForItemCount(11);  // 2 x 6
//
// Landscape is read from the main screen's current bounds on every call.
// Main thread only.
#pragma once

#include "DVYStyle.h"
#include "UI/Geometry.h"

#include <cstdint>
#include <utility>

class DVYCollectionViewStyle {
public:
    static DVYCollectionViewStyle& sharedStyle();
    // A style of the given kind; landscape from the main screen unless fixed.
    explicit DVYCollectionViewStyle(bool isXL, std::optional<bool> landscape = std::nullopt)
        : isXL_(isXL), landscape_(landscape) {}

    DVYFont avatarNameFont() const;
    double spaceBetweenAvatarAndNameForFont(const DVYFont& font) const { return 24.0 - font.ascender; }
    double spaceBetweenAvatarAndName() const { return spaceBetweenAvatarAndNameForFont(avatarNameFont()); }
    double fontYDiameter() const;
    double verticalItemSpaceForSpaceWithFontDescender(double space) const { return space + avatarNameFont().descender; }

    vorn::ui::Size itemSizeForItemCount(std::uint64_t count) const;
    // (rows, columns).
    std::pair<std::uint64_t, std::uint64_t> gridInfoForItemCount(std::uint64_t count) const;
    // (horizontal, vertical).
    vorn::ui::Size itemSpacingForItemCount(std::uint64_t count) const;
    DVYEdgeInsets headerEdgeInsets() const { return {0, 60, 0, 60}; }
    double fixedHeaderHeight() const { return isXL_ ? 300 : 200; }

    bool isXL() const { return isXL_; }
    bool isLandscape() const;

private:
    double avatarDiameterForItemCount(std::uint64_t count) const;

    bool isXL_;
    std::optional<bool> landscape_;
};
