// The engine of the stack view: told which items (photo uuids) to show, it
// keeps one StackElement per item and decides, step by step, which state each
// moves to next, so that prints fly onto the pile in the order they were
// selected, at most three are visible on it, a print leaves only after what
// covers it has curled away (one StackRevealGroup at a time), and leaving
// brings the photo that was on screen back to full size.
//
//   auto stack = std::make_shared<StackController>();
//   stack->setDataSource(controller);   // container, default item and view, item views
//   stack->setTransitionEdge(StackEdge::Bottom);
//   stack->displayStackedViewsForItems({"a", "b"}, true);
//   stack->removeStackedViews(true);
//
// Main thread only. Requests less than 0.3 s apart are applied 0.1 s after the
// last of them. The data source is trusted; data that never loads ends in a
// 0.05 s time-out after which the print flies in anyway.
#pragma once

#include "FNStackContainerView.h"
#include "StackElement.h"
#include "StackRevealGroup.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class StackController;

inline constexpr const char* StackDataSourceDidLoadItemData = "StackDataSourceDidLoadItemData";

class StackDataSource {
public:
    virtual ~StackDataSource() = default;
    virtual std::shared_ptr<FNStackContainerView> stackContainerViewForStackController(StackController&) = 0;
    virtual std::string defaultItemForStackController(StackController&) = 0;
    virtual std::shared_ptr<vorn::ui::View> defaultViewForStackController(StackController&) = 0;
    virtual std::shared_ptr<vorn::ui::View> stackControllerViewForItem(StackController&, const std::string& item) = 0;
    virtual bool stackControllerIsDataLoadedForItem(StackController&, const std::string& item, vorn::ui::View* view) = 0;
    virtual void stackControllerLoadDataForItem(StackController&, const std::string& item, vorn::ui::View* view) = 0;
};

// Every method is optional.
class StackDelegate {
public:
    virtual ~StackDelegate() = default;
    virtual void stackControllerWillStartStackingViews(StackController&) {}
    virtual void stackControllerDidStopStackingViews(StackController&) {}
    virtual void stackControllerWillStartAnimatingViews(StackController&) {}
    virtual void stackControllerDidStopAnimatingViews(StackController&) {}
    virtual double stackControllerDelayForItem(StackController&, const std::string&, int /*animation*/) { return 0; }
    virtual void stackControllerDataLoadTimedOut(StackController&, vorn::ui::View*, const std::string&) {}
    virtual void stackControllerWillStackView(StackController&, vorn::ui::View*, const std::string&) {}
    virtual void stackControllerWillDisplayView(StackController&, vorn::ui::View*, const std::string&) {}
    virtual void stackControllerWillRemoveViewForItem(StackController&, const std::string&) {}
};

class StackController : public std::enable_shared_from_this<StackController>,
                        public StackElementDelegate,
                        public StackRevealGroupDelegate {
public:
    static constexpr double kDeferralWindow = 0.3, kDeferredDelay = 0.1, kDataTimeout = 0.05;
    static constexpr std::size_t kPileCap = 3;

    static std::shared_ptr<StackController> make();
    StackController();
    ~StackController() override;

    void displayStackedViewsForItems(const std::vector<std::string>& items, bool animated);
    void removeStackedViews(bool animated);

    void setDataSource(std::weak_ptr<StackDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<StackDelegate> delegate) { delegate_ = std::move(delegate); }
    std::uint64_t transitionEdge() override { return transitionEdge_; }
    void setTransitionEdge(std::uint64_t edge) { transitionEdge_ = edge; }
    bool animateStateTransitions() const { return animate_; }
    void setAnimateStateTransitions(bool animate) { animate_ = animate; }
    const std::vector<std::string>& itemsToDisplay() const { return itemsToDisplay_; }
    void setItemsToDisplay(std::vector<std::string> items) { itemsToDisplay_ = std::move(items); }
    const std::string& defaultItem() const { return defaultItem_; }
    const std::shared_ptr<vorn::ui::View>& defaultView() const { return defaultView_; }
    int maxNumberOfOrientations() const { return 3; }
    const std::shared_ptr<StackRevealGroup>& revealGroup() const { return revealGroup_; }
    void setRevealGroup(std::shared_ptr<StackRevealGroup> group);
    bool isAnimating() const { return isAnimating_; }
    bool isSuspended() const { return isSuspended_; }
    const std::vector<std::string>& stackedItems() const { return stackedItems_; }
    const std::vector<std::string>& orderedItems() const { return orderedItems_; }
    std::shared_ptr<StackElement> stackElementForItem(const std::string& item, bool createIfNeeded = false);
    std::size_t elementCount() const { return elements_.size(); }
    std::size_t displayUpdateCount() const { return displayUpdates_; }  // how often the displayed items were applied

    // StackElementDelegate and StackRevealGroupDelegate.
    std::shared_ptr<FNStackContainerView> stackContainerView() override { return container_; }
    bool stackIsTerminating() override { return isTerminating_; }
    std::shared_ptr<vorn::ui::View> viewForStackElement(StackElement& element) override;
    std::shared_ptr<StackShadowedView> makeStackElementOuterView(const vorn::ui::Rect& frame) override;
    void stackElementWillRemoveView(StackElement& element, vorn::ui::View& view) override;
    void stackElementCurrentStateDidChange(StackElement& element, StackElementState from, StackElementState to) override;
    void stackElementTargetStateDidChange(StackElement& element, StackElementState from, StackElementState to) override;
    double stackElementDelayForAnimation(StackElement& element, int animation) override;
    void stackRevealGroupDidReveal(StackRevealGroup&) override;
    void stackRevealGroupDidFinish(StackRevealGroup&) override;

    // Lookups.
    std::vector<std::shared_ptr<StackElement>> orderedStackedElementsWithOrientation(int orientation);
    std::vector<std::shared_ptr<StackElement>> orderedStackedElementsAboveStackElement(StackElement& element);
    std::shared_ptr<StackElement> stackElementToReshowUnderneathStackElement(StackElement& element);
    bool isAnyStackElementBeingStacked();

private:
    void setNeedsToUpdateDisplayedItems(bool needed, bool immediately);
    void updateDisplayedItems();
    void addStackedItem(const std::string& item);
    void beginTransaction() { ++transactionCount_; }
    void endTransaction();
    void setNeedsToUpdateStackElements();
    void updateStackElements();
    void updateStackElement(StackElement& element);
    void updateOrientationForStackElement(StackElement& element);
    bool isDataAvailableForStackElement(StackElement& element, bool loadIfNeeded);
    void removeStackElement(const std::string& item);
    std::shared_ptr<vorn::ui::View> stackedViewForItem(const std::string& item);
    bool isStacked(const std::string& item) const;
    void dataDidLoad(const std::string& item);

    std::weak_ptr<StackDataSource> dataSource_;
    std::weak_ptr<StackDelegate> delegate_;
    std::uint64_t transitionEdge_ = StackEdge::Left;
    std::shared_ptr<FNStackContainerView> container_;
    std::string defaultItem_;
    std::shared_ptr<vorn::ui::View> defaultView_;
    std::optional<std::string> previousDefaultItem_;
    std::vector<std::string> itemsToDisplay_;
    std::vector<std::string> stackedItems_;
    std::vector<std::string> orderedItems_;
    std::map<std::string, std::shared_ptr<StackElement>> elements_;
    std::map<std::string, double> loadRequestDates_;
    std::shared_ptr<StackRevealGroup> revealGroup_;
    double lastDisplayedItemsUpdateRequest_ = -1e9;
    double lastTransitionToStackState_ = -1e9;
    std::uint64_t transactionCount_ = 0;
    bool updateNeeded_ = false;
    bool animate_ = false;
    bool isAnimating_ = false;
    bool isTerminating_ = false;
    bool isSuspended_ = false;
    bool hasDefaultItem_ = false;
    vorn::TimerHandle deferredUpdate_;
    vorn::TimerHandle retryTimer_;
    bool retryPending_ = false;
    vorn::NotificationCenter::ObserverToken dataObserver_;
    std::size_t displayUpdates_ = 0;
};
