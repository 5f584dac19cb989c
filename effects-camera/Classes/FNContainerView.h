// A view that covers the screen but lets touches on its empty areas reach
// the views behind it, and hands its layout to its delegate.
#pragma once

#include "UI/View.h"

class FNContainerView;

class FNContainerViewDelegate {
public:
    virtual ~FNContainerViewDelegate() = default;
    virtual void layoutContentView(FNContainerView& view) = 0;
};

class FNContainerView : public vorn::ui::View {
public:
    using View::View;
    void setDelegate(std::weak_ptr<FNContainerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The standard answer, except that the container itself is never one (none instead).
    std::shared_ptr<vorn::ui::View> hitTest(vorn::ui::Point point);
    void layoutSubviews() override;
    // Presses reach this container only over subviews that are shown and not faded out.
    void updateTouchArea();

private:
    std::weak_ptr<FNContainerViewDelegate> delegate_;
};
