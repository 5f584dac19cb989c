// A paging view controller: one page (a child view controller) per index,
// side by side with a gap, a horizontal drag settling on a whole page. Pages
// come from a data source that is asked for the page left or right of a page
// (or, given none, for the page at the visible index); the pager keeps the
// visible page and its two neighbours.
//
//   auto pager = std::make_shared<PageViewController>();
//   pager->setDataSource(weakSelf);      // viewControllerLeftOf / viewControllerRightOf
//   pager->setPageSpacing(20);
//   pager->setPageCount(photos.size());
//   pager->setVisibleIndex(3, false);
//
// Main thread only. The data source should only be asked for pages in
// [0, pageCount); an index it has no page for gets none (an empty slot).
#pragma once

#include "UI/ScrollView.h"
#include "UI/ViewController.h"

#include <map>

namespace vorn::ui {

class PageViewController;

class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    // `page` nullptr: the page at the visible index.
    virtual std::shared_ptr<ViewController> viewControllerLeftOf(PageViewController& pager, ViewController* page) = 0;
    virtual std::shared_ptr<ViewController> viewControllerRightOf(PageViewController& pager, ViewController* page) = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    virtual void pageControllerWillBeginPaging(PageViewController&) {}
    virtual void pageControllerDidEndPaging(PageViewController&) {}
};

class PageViewController : public ViewController, public ScrollViewDelegate {
public:
    PageViewController();
    ~PageViewController() override;

    void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    double pageSpacing() const { return spacing_; }
    void setPageSpacing(double spacing);
    std::size_t pageCount() const { return count_; }
    // Asks the data source again for every page kept.
    void setPageCount(std::size_t count);
    long visibleIndex() const { return visible_; }  // -1: none
    void setVisibleIndex(long index, bool animated);
    // Asks the data source again for the visible page.
    void reloadVisiblePage();
    std::shared_ptr<ViewController> visibleViewController() const;
    std::shared_ptr<ViewController> pageAtIndex(long index) const;
    const std::shared_ptr<ScrollView>& pagingView() const { return scroll_; }

    void loadView() override;
    void viewDidLayoutSubviews() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    void scrollViewWillBeginDragging(ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(ScrollView&) override;
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override;

protected:
    void forwardAppearance(bool begin, bool appearing, bool animated) override;

private:
    void tilePages();
    void layoutPages();
    void dropPage(long index);
    void settle();

    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    double spacing_ = 0;
    std::size_t count_ = 0;
    long visible_ = -1;
    std::shared_ptr<ScrollView> scroll_;
    std::map<long, std::shared_ptr<ViewController>> pages_;
};

}  // namespace vorn::ui
