#include "UI/PageViewController.h"

#include <cmath>

namespace vorn::ui {

PageViewController::PageViewController() = default;

PageViewController::~PageViewController() {
    if (scroll_) scroll_->setDelegate({});
}

void PageViewController::loadView() {
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    scroll_ = std::make_shared<ScrollView>();
    scroll_->setPagingEnabled(true);
    root->addSubview(scroll_);
    setView(root);
    scroll_->setDelegate(std::static_pointer_cast<PageViewController>(shared_from_this()));
    layoutPages();
}

void PageViewController::setPageSpacing(double spacing) {
    spacing_ = spacing;
    if (isViewLoaded()) layoutPages();
}

void PageViewController::setPageCount(std::size_t count) {
    // The pages may have moved to other indexes: every one is asked for again.
    count_ = count;
    while (!pages_.empty()) dropPage(pages_.begin()->first);
    if (visible_ >= long(count)) visible_ = long(count) - 1;
    if (isViewLoaded()) {
        layoutPages();
        tilePages();
    }
}

void PageViewController::setVisibleIndex(long index, bool animated) {
    if (index < -1 || index >= long(count_)) index = -1;
    bool changed = index != visible_;
    visible_ = index;
    view();
    if (changed) {
        for (auto it = pages_.begin(); it != pages_.end();) {
            long at = it->first;
            ++it;
            if (at < visible_ - 1 || at > visible_ + 1) dropPage(at);
        }
    }
    layoutPages();
    if (visible_ >= 0) scroll_->setContentOffset({double(visible_) * scroll_->frame().width(), 0}, animated);
    tilePages();
}

void PageViewController::reloadVisiblePage() {
    dropPage(visible_);
    dropPage(visible_ - 1);
    dropPage(visible_ + 1);
    tilePages();
}

std::shared_ptr<ViewController> PageViewController::visibleViewController() const { return pageAtIndex(visible_); }

std::shared_ptr<ViewController> PageViewController::pageAtIndex(long index) const {
    auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second;
}

void PageViewController::dropPage(long index) {
    auto it = pages_.find(index);
    if (it == pages_.end()) return;
    auto page = it->second;
    pages_.erase(it);
    if (!page) return;
    bool shown = appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
    if (shown) page->beginAppearanceTransition(false, false);
    page->view()->removeFromSuperview();
    if (shown) page->endAppearanceTransition();
    page->removeFromParentViewController();
}

void PageViewController::tilePages() {
    auto source = dataSource_.lock();
    if (!source || visible_ < 0 || !isViewLoaded()) return;
    bool shown = appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
    auto place = [&](long index, std::shared_ptr<ViewController> page) {
        pages_[index] = page;
        if (!page) return;
        addChildViewController(page);
        if (shown) page->beginAppearanceTransition(true, false);
        scroll_->addSubview(page->view());
        if (shown) page->endAppearanceTransition();
    };
    if (!pages_.count(visible_)) place(visible_, source->viewControllerLeftOf(*this, nullptr));
    auto current = pageAtIndex(visible_);
    if (current && visible_ > 0 && !pages_.count(visible_ - 1))
        place(visible_ - 1, source->viewControllerLeftOf(*this, current.get()));
    if (current && visible_ + 1 < long(count_) && !pages_.count(visible_ + 1))
        place(visible_ + 1, source->viewControllerRightOf(*this, current.get()));
    layoutPages();
}

void PageViewController::layoutPages() {
    if (!isViewLoaded() || !scroll_) return;
    Rect b = view()->bounds();
    double pageWidth = b.width() + spacing_;
    Point offset = scroll_->contentOffset();
    scroll_->setFrame(Rect(-spacing_ / 2, 0, pageWidth, b.height()));
    scroll_->setContentSize({pageWidth * double(count_), b.height()});
    if (visible_ >= 0 && !scroll_->isDragging()) offset = {double(visible_) * pageWidth, 0};
    scroll_->setContentOffset(offset, false);
    for (auto& [index, page] : pages_)
        if (page) page->view()->setFrame(Rect(double(index) * pageWidth + spacing_ / 2, 0, b.width(), b.height()));
}

void PageViewController::viewDidLayoutSubviews() { layoutPages(); }

void PageViewController::forwardAppearance(bool begin, bool appearing, bool animated) {
    for (auto& [index, page] : pages_) {
        if (!page) continue;
        if (begin)
            page->beginAppearanceTransition(appearing, animated);
        else
            page->endAppearanceTransition();
    }
}

void PageViewController::scrollViewWillBeginDragging(ScrollView&) {
    if (auto d = delegate_.lock()) d->pageControllerWillBeginPaging(*this);
}

void PageViewController::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
    if (!willDecelerate) settle();
}

void PageViewController::scrollViewDidEndScrollingAnimation(ScrollView&) { settle(); }

void PageViewController::settle() {
    double w = scroll_->frame().width();
    if (w <= 0 || count_ == 0) return;
    long page = std::clamp(long(std::lround(scroll_->contentOffset().x / w)), 0L, long(count_) - 1);
    if (page == visible_) return;
    setVisibleIndex(page, false);
    if (auto d = delegate_.lock()) d->pageControllerDidEndPaging(*this);
}

}  // namespace vorn::ui
