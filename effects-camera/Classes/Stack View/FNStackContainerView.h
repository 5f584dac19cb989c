// The view the stack of prints lies in: it works out the square stack bounds
// every print occupies (the bounds less the edge insets, made square, inset by
// 50 pt and raised by 8 pt), lays the stacked views on them and fits the
// default view (the photo on screen when stacking began) into its bounds.
//
//   container->setEdgeInsets({20, 0, 203, 0});
//   container->stackBounds();        // (50, 78, 668, 668) in 768 x 1024
//
// Main thread only; it takes no touches.
#pragma once

#include "UI/Image.h"
#include "UI/View.h"

#include <memory>
#include <vector>

class FNStackContainerView : public vorn::ui::View {
public:
    explicit FNStackContainerView(vorn::ui::Rect frame = {});

    // Recomputed on every read.
    vorn::ui::Rect stackBounds() const;
    static vorn::ui::Rect stackBoundsFor(const vorn::ui::Rect& bounds, const vorn::ui::EdgeInsets& insets);
    vorn::ui::EdgeInsets edgeInsets() const { return edgeInsets_; }
    void setEdgeInsets(const vorn::ui::EdgeInsets& insets);
    std::shared_ptr<vorn::ui::View> defaultView() const { return defaultView_.lock(); }
    void setDefaultView(const std::shared_ptr<vorn::ui::View>& view);
    const std::vector<std::shared_ptr<vorn::ui::View>>& stackedViews() const { return stackedViews_; }
    void addStackedView(const std::shared_ptr<vorn::ui::View>& view);
    void removeStackedView(const vorn::ui::View* view);
    void sizeToFit(vorn::ui::View& view);
    void updateStackBounds();
    void layoutSubviews() override;

    // Patterned background (a tiled image).
    void setPatternImage(std::optional<vorn::ui::Image> image);
    void draw(QPainter& painter) override;

private:
    std::vector<std::shared_ptr<vorn::ui::View>> stackedViews_;
    std::weak_ptr<vorn::ui::View> defaultView_;
    vorn::ui::Rect stackBounds_;
    vorn::ui::EdgeInsets edgeInsets_;
    std::optional<vorn::ui::Image> pattern_;
};
