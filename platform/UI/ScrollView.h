// A view whose content is larger than itself: the content offset is the
// bounds origin, moved by a pan (also from inside controls), the mouse wheel
// or setContentOffset; with paging on, a drag settles on a whole page. Animated
// offsets step on the main run loop's clock.
#pragma once

#include "Foundation/RunLoop.h"
#include "UI/View.h"

namespace vorn::ui {

class PanGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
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

protected:
    virtual void didScroll() {}
    void didMoveToSuperview() override {}

private:
    Point clamp(Point p) const;
    void handlePan();
    void finishAnimation();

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
};

}  // namespace vorn::ui
