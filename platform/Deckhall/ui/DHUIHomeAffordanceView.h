// The home affordance: the pill at the bottom edge of a device without a home
// button that tells the user to swipe up. Its style follows the wallpaper:
// 3 a light pill (over dark wallpapers), 4 a dark one (over light wallpapers).
//
//   auto pill = std::make_shared<DHUIHomeAffordanceView>(legibility.style == 2 ? 3 : 4);
//   Size size = pill->suggestedSizeForContentWidth(W);
//   pill->setFrame(Rect((W - size.width) / 2, H - size.height - pill->suggestedEdgeSpacing(), size.width, size.height));
//
// Main thread.
#pragma once

#include "UI/View.h"

#include <cstdint>

class DHUIHomeAffordanceView final : public vorn::ui::View {
public:
    explicit DHUIHomeAffordanceView(std::int64_t style = 4);

    std::int64_t style() const { return style_; }
    void setStyle(std::int64_t style);
    // A third of the content width, between 134 and 320 points; 5 points high.
    vorn::ui::Size suggestedSizeForContentWidth(double width) const;
    // The gap between the pill and the screen's bottom edge.
    double suggestedEdgeSpacing() const { return 8; }

    void layoutSubviews() override;

private:
    std::int64_t style_;
};
