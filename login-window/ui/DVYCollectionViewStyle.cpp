#include "DVYCollectionViewStyle.h"

#include "UI/Screen.h"

DVYCollectionViewStyle& DVYCollectionViewStyle::sharedStyle() {
    static DVYCollectionViewStyle style(DVYStyle::isDeviceXL());
    return style;
}

bool DVYCollectionViewStyle::isLandscape() const {
    if (landscape_) return *landscape_;
    const auto bounds = vorn::ui::Screen::main().bounds();
    return bounds.size.width > bounds.size.height;
}

DVYFont DVYCollectionViewStyle::avatarNameFont() const { return DVYStyle::font(17); }

double DVYCollectionViewStyle::fontYDiameter() const {
    const DVYFont font = avatarNameFont();
    return spaceBetweenAvatarAndName() + font.ascender - font.descender;
}

double DVYCollectionViewStyle::avatarDiameterForItemCount(std::uint64_t n) const {
    if (n == 0) return 0;
    if (n == 1) return 256;
    if (n <= 3) return 180;
    if (isXL_) return 120;
    if (n == 6 || n >= 11) return 76;
    return 89;
}

vorn::ui::Size DVYCollectionViewStyle::itemSizeForItemCount(std::uint64_t n) const {
    if (n == 0) return {0, 0};
    const double width = avatarDiameterForItemCount(n);
    return {width, width + fontYDiameter()};
}

std::pair<std::uint64_t, std::uint64_t> DVYCollectionViewStyle::gridInfoForItemCount(std::uint64_t n) const {
    if (n == 0) return {0, 0};
    if (n <= 5) return {1, n};
    if (isXL_) {
        if (n == 6) return isLandscape() ? std::pair<std::uint64_t, std::uint64_t>{1, 6} : std::pair<std::uint64_t, std::uint64_t>{2, 3};
        if (n <= 8) return {2, 4};
        const std::uint64_t columns = isLandscape() ? 6 : 5;
        return {(n + columns - 1) / columns, columns};
    }
    if (n == 6) return {1, 6};
    if (n <= 8) return {2, 4};
    if (n <= 10) return {2, 5};
    return {(n + 5) / 6, 6};
}

vorn::ui::Size DVYCollectionViewStyle::itemSpacingForItemCount(std::uint64_t n) const {
    if (n <= 1) return {0, 0};
    if (isXL_) {
        if (n <= 3) return {44, 0};
        return {56, verticalItemSpaceForSpaceWithFontDescender(40)};
    }
    if (n == 2) return {60, 0};
    if (n == 3) return {41, 0};
    if (n == 6 || n >= 11) return {33, verticalItemSpaceForSpaceWithFontDescender(32)};
    return {46, verticalItemSpaceForSpaceWithFontDescender(28)};
}
