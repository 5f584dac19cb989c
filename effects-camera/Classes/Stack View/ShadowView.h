// The drop shadow under a print: its bounds inset by 8 pt filled white, with a
// black shadow of alpha 0.7, offset (0, 4) and blur 4. Not opaque; redraws on
// every size change.
#pragma once

#include "UI/View.h"

class ShadowView : public vorn::ui::View {
public:
    ShadowView();
    void draw(QPainter& painter) override;
    // A white card with the shadow under it (also for a turned print).
    static void drawCard(QPainter& painter, double x, double y, double width, double height);
};
