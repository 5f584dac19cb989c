// The environment a view is shown in: light or dark, size classes, scale and
// text size. The application owns the current one; views and controllers are
// told of a change through traitCollectionDidChange(previous).
#pragma once

namespace vorn::ui {

enum class UserInterfaceStyle { Light = 1, Dark = 2 };
enum class SizeClass { Unspecified = 0, Compact = 1, Regular = 2 };
enum class LayoutDirection { LeftToRight = 0, RightToLeft = 1 };

struct TraitCollection {
    UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::Light;
    SizeClass horizontalSizeClass = SizeClass::Regular;
    SizeClass verticalSizeClass = SizeClass::Regular;
    LayoutDirection layoutDirection = LayoutDirection::LeftToRight;
    double displayScale = 1.0;
    double contentSizeScale = 1.0;  // preferred text size relative to the default
    friend bool operator==(const TraitCollection&, const TraitCollection&) = default;
};

}  // namespace vorn::ui
