// A view whose content is larger than itself: the content offset is the
// bounds origin, moved by a pan (also from inside controls), the mouse wheel
// or setContentOffset; with paging on, a drag settles on a whole page. Animated
// offsets step on the main run loop's clock. With a delegate that answers a
// view for zooming, the view is scaled by the zoom scale (a pinch, or
// setZoomScale / zoomToRect) and the content size follows it.
#pragma once

#include "Foundation/RunLoop.h"
#include "UI/View.h"

namespace vorn::ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView&, View*) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View*, double /*scale*/) {}
};

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(EdgeInsets inset);
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool paging) { paging_ = paging; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool alwaysBounceVertical = false;
    bool isDragging() const { return dragging_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void scrollRectToVisible(const Rect& rect, bool animated);
    Point maximumContentOffset() const;
    Point minimumContentOffset() const;
    int currentPage() const;  // horizontal pages of the view's width

    bool scrollWheel(double dx, double dy) override;

    // Zooming (with a delegate's view for zooming).
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double scale) { minZoom_ = scale; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double scale) { maxZoom_ = scale; }
    // Zooms so that `rect` (in the zoomed view's own coordinates) fills the view.
    void zoomToRect(const Rect& rect, bool animated);
    bool isZooming() const { return pinching_; }  // a pinch is in progress
    bool isZoomAnimating() const { return bool(zoomAnimation_); }

protected:
    virtual void didScroll() {}
    void didMoveToSuperview() override {}

private:
    Point clamp(Point p) const;
    void handlePan();
    void finishAnimation();
    void applyZoom(double scale, Point offset);
    void animateZoom(double scale, Point offset);
    void handlePinch();

    Size contentSize_;
    EdgeInsets inset_;
    bool paging_ = false;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    Point dragStart_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    TimerHandle animation_;
    Point animFrom_, animTo_;
    double animStart_ = 0;
    double zoomScale_ = 1, minZoom_ = 1, maxZoom_ = 1;
    bool pinching_ = false;
    double pinchStartScale_ = 1;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    TimerHandle zoomAnimation_;
};

}  // namespace vorn::ui
