// The bottom bar's item lists of the controller's modes, the window rotation
// mask and the screen geometry the main controller lays out with.
//
//   for (auto& item : FNToolbarLayout::itemsForMode(FNToolbarLayout::kCaptureMode, screenScale)) ...
#pragma once

#include <vector>

struct FNToolbarItemSpec {
    enum class Kind { FixedSpace, FlexibleSpace, Filter, Shutter, Flip, Share, Delete, SelectionLabel, Cancel };
    Kind kind;
    double width = 0;  // fixed spaces only
    friend bool operator==(const FNToolbarItemSpec&, const FNToolbarItemSpec&) = default;
};

class FNToolbarLayout {
public:
    static constexpr int kNoMode = 0;
    static constexpr int kCaptureMode = 1;
    static constexpr int kSelectionMode = 2;
    static constexpr int kEditMode = 3;

    static constexpr double kBottomBarHeight = 77;
    static constexpr double kShelfBandPortrait = 126;
    static constexpr double kShelfBandLandscape = 116;

    // Empty for any mode but 1, 2 and 3.
    static std::vector<FNToolbarItemSpec> itemsForMode(int mode, double screenScale);
    // 15 in modes 2 and 3; in mode 1, 8 with the status bar shown plus 4 with the shelf visible; else 0.
    static int rotationOptionMask(int mode, bool statusBarShown, bool shelfVisible);
    static double bottomBarHeight(double bottomSafeAreaInset) { return kBottomBarHeight + 2 * bottomSafeAreaInset; }
    static double glassShelfHeight(bool portrait, double barHeight) {
        return (portrait ? kShelfBandPortrait : kShelfBandLandscape) + barHeight;
    }
};
