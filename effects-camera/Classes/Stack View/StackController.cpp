#include "StackController.h"

#include "Foundation/Assert.h"

#include "UI/Application.h"

#include <algorithm>
#include <set>

using namespace vorn;
using namespace vorn::ui;

namespace {
using S = StackElementState;
}

std::shared_ptr<StackController> StackController::make() {
    auto controller = std::make_shared<StackController>();
    std::weak_ptr<StackController> weak = controller;
    controller->dataObserver_ = NotificationCenter::defaultCenter().addObserver(
        StackDataSourceDidLoadItemData, nullptr, [weak](const Notification& n) {
            auto s = weak.lock();
            if (!s || !n.object) return;
            s->dataDidLoad(*std::static_pointer_cast<std::string>(n.object));
        });
    return controller;
}

StackController::StackController() {
    stackedItems_.reserve(50);
    orderedItems_.reserve(50);
}

StackController::~StackController() {
    NotificationCenter::defaultCenter().removeObserver(dataObserver_);
    deferredUpdate_.cancel();
    retryTimer_.cancel();
    for (auto& [item, element] : elements_) element->setDelegate({});
    if (revealGroup_) revealGroup_->setDelegate({});
}

bool StackController::isStacked(const std::string& item) const {
    return std::find(stackedItems_.begin(), stackedItems_.end(), item) != stackedItems_.end();
}

// --- display requests ------------------------------------------------------------

void StackController::displayStackedViewsForItems(const std::vector<std::string>& items, bool animated) {
    isTerminating_ = false;
    bool hadContainer = bool(container_);
    auto source = dataSource_.lock();
    if (!source) return;
    if (!container_) {
        if (auto d = delegate_.lock()) d->stackControllerWillStartStackingViews(*this);
        container_ = source->stackContainerViewForStackController(*this);
        auto o = Application::shared().interfaceOrientation();
        if (container_ && (o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight))
            container_->setClipsToBounds(true);
    }
    std::string item = source->defaultItemForStackController(*this);
    if (!hasDefaultItem_ || item != defaultItem_) {
        if (hasDefaultItem_) previousDefaultItem_ = defaultItem_;
        defaultItem_ = item;
        hasDefaultItem_ = true;
        defaultView_ = source->defaultViewForStackController(*this);
    }
    animate_ = animated;
    itemsToDisplay_ = items;
    setNeedsToUpdateDisplayedItems(true, !hadContainer);
}

void StackController::setNeedsToUpdateDisplayedItems(bool needed, bool immediately) {
    deferredUpdate_.cancel();
    if (!needed) return;
    if (animate_ && !immediately) {
        double now = RunLoop::main().now();
        bool deferred = now - lastDisplayedItemsUpdateRequest_ < kDeferralWindow;
        lastDisplayedItemsUpdateRequest_ = now;
        if (deferred) {
            isSuspended_ = true;
            std::weak_ptr<StackController> weak = weak_from_this();
            deferredUpdate_ = RunLoop::main().after(kDeferredDelay, [weak] {
                if (auto s = weak.lock()) s->updateDisplayedItems();
            });
            return;
        }
    }
    updateDisplayedItems();
}

void StackController::addStackedItem(const std::string& item) {
    auto ordered = std::find(orderedItems_.begin(), orderedItems_.end(), item);
    if (ordered == orderedItems_.end()) {
        orderedItems_.push_back(item);
        stackedItems_.push_back(item);
        return;
    }
    auto position = [&](const std::string& i) {
        return std::find(orderedItems_.begin(), orderedItems_.end(), i) - orderedItems_.begin();
    };
    long mine = position(item);
    auto at = std::find_if(stackedItems_.begin(), stackedItems_.end(), [&](const std::string& i) { return position(i) > mine; });
    stackedItems_.insert(at, item);
}

void StackController::updateDisplayedItems() {
    ++displayUpdates_;
    isSuspended_ = false;
    std::vector<std::string> added, removed;
    for (auto& item : itemsToDisplay_)
        if (!isStacked(item) && std::find(added.begin(), added.end(), item) == added.end()) added.push_back(item);
    for (auto& item : added) addStackedItem(item);
    for (auto& item : stackedItems_)
        if (std::find(itemsToDisplay_.begin(), itemsToDisplay_.end(), item) == itemsToDisplay_.end()) removed.push_back(item);
    for (auto& item : removed) std::erase(stackedItems_, item);
    beginTransaction();
    if (!itemsToDisplay_.empty()) {
        for (auto& item : added) stackElementForItem(item, true)->setTargetState(S::InStack);
        for (auto& item : removed)
            if (auto e = stackElementForItem(item)) e->setTargetState(S::OutOfStack);
    } else {
        stackElementForItem(defaultItem_, true)->setTargetState(S::Dimmed);
        for (auto& item : removed)
            if (item != defaultItem_)
                if (auto e = stackElementForItem(item)) e->setTargetState(S::OutOfStack);
    }
    if (previousDefaultItem_)
        if (auto e = stackElementForItem(*previousDefaultItem_)) e->setTargetState(S::OutOfStack);
    setNeedsToUpdateStackElements();
    endTransaction();
}

void StackController::removeStackedViews(bool animated) {
    isTerminating_ = true;
    auto formerly = std::exchange(stackedItems_, {});
    animate_ = animated;
    itemsToDisplay_.clear();
    setNeedsToUpdateDisplayedItems(false, false);
    isSuspended_ = false;
    beginTransaction();
    if (revealGroup_) revealGroup_->cancel(animated);
    if (auto e = stackElementForItem(defaultItem_)) e->setTargetState(S::FullSize);
    for (auto& item : formerly)
        if (item != defaultItem_)
            if (auto e = stackElementForItem(item)) e->setTargetState(S::Hidden);
    setNeedsToUpdateStackElements();
    endTransaction();
}

// --- transactions and updates ----------------------------------------------------

void StackController::endTransaction() {
    if (transactionCount_ == 0) return;
    if (--transactionCount_ == 0 && updateNeeded_) {
        updateNeeded_ = false;
        updateStackElements();
    }
}

void StackController::setNeedsToUpdateStackElements() {
    if (transactionCount_ > 0)
        updateNeeded_ = true;
    else
        updateStackElements();
}

void StackController::updateStackElements() {
    if (isSuspended_) return;
    auto self = shared_from_this();
    if (!animate_ && revealGroup_) revealGroup_->cancel(false);
    // At most three prints fly onto the pile; older ones take their place underneath.
    std::size_t onPile = 0;
    for (auto it = stackedItems_.rbegin(); it != stackedItems_.rend(); ++it) {
        auto e = stackElementForItem(*it);
        if (!e || e->targetState() != S::InStack) continue;
        if (++onPile > kPileCap && e->currentState() == S::Hidden) e->setTargetState(S::FadedOutUnderneath);
    }
    if (!elements_.empty()) {
        beginTransaction();
        std::vector<std::shared_ptr<StackElement>> all;
        for (auto& [item, e] : elements_) all.push_back(e);
        for (auto& e : all)
            if (elements_.count(e->item()) && elements_.at(e->item()) == e) updateStackElement(*e);
        endTransaction();
    }
    bool animating = false;
    if (!isTerminating_)
        for (auto& [item, e] : elements_)
            if (e->isAnimating()) animating = true;
    if (animating != isAnimating_) {
        isAnimating_ = animating;
        if (auto d = delegate_.lock()) {
            if (animating)
                d->stackControllerWillStartAnimatingViews(*this);
            else
                d->stackControllerDidStopAnimatingViews(*this);
        }
    }
}

void StackController::updateStackElement(StackElement& element) {
    auto keep = element.shared_from_this();
    S N = element.nextState(), T = element.targetState(), P = element.previousState();
    bool A = animate_;
    auto G = revealGroup_;
    if (N == T) return;
    S next = N;
    switch (T) {
    case S::Hidden:
    case S::FullSize:
    case S::FadedOutUnderneath: next = T; break;
    case S::Dimmed:
        if (!G && !isAnyStackElementBeingStacked()) next = S::Dimmed;
        break;
    case S::InStack: {
        double now = RunLoop::main().now();
        double d = now - lastTransitionToStackState_;
        if (d <= 0) {
            // Another print was let in at this very reading of the clock: look again a moment later.
            if (!retryPending_) {
                retryPending_ = true;
                std::weak_ptr<StackController> weak = weak_from_this();
                retryTimer_ = RunLoop::main().after(0.001, [weak] {
                    auto s = weak.lock();
                    if (!s) return;
                    s->retryPending_ = false;
                    s->setNeedsToUpdateStackElements();
                });
            }
            break;
        }
        if (P == S::Hidden) {
            // Prints enter in the order they were selected.
            bool earlierWaiting = false;
            for (auto& item : stackedItems_) {
                if (item == element.item()) break;
                auto other = stackElementForItem(item);
                if (other && other->currentState() == S::Hidden && other->targetState() == S::InStack) earlierWaiting = true;
            }
            if (earlierWaiting) break;
        }
        double delay = 0;
        if (auto delegate = delegate_.lock()) delay = delegate->stackControllerDelayForItem(*this, element.item(), 0);
        if (!(isDataAvailableForStackElement(element, true) || delay > 0)) break;
        lastTransitionToStackState_ = now;
        if (element.item() != defaultItem_ && !isStacked(defaultItem_))
            if (auto def = stackElementForItem(defaultItem_); def && def->targetState() != S::OutOfStack)
                def->setTargetState(S::Hidden);
        next = S::InStack;
        break;
    }
    case S::OutOfStack: {
        if (N == S::FadedOutUnderneath || P == S::FadedOutUnderneath) {
            next = S::InStack;  // back onto the pile first
            break;
        }
        auto R = stackElementToReshowUnderneathStackElement(element);
        if (R && R->currentState() != S::InStack) {
            R->setOrientation(element.orientation());
            R->setTargetState(S::InStack);
            break;
        }
        if (isAnyStackElementBeingStacked()) {
            next = S::OutOfStack;
            break;
        }
        bool top = false;
        if (G && G->containsStackElement(element, &top)) {
            if (top)
                G->cancel(A);
            else if (!G->isRevealing()) {
                G->removeStackElement(element);
                next = S::OutOfStack;
            }
            break;
        }
        if (G && G->isRevealing()) break;
        if (G || !A) {
            next = S::OutOfStack;
            break;
        }
        auto above = orderedStackedElementsAboveStackElement(element);
        if (above.empty()) {
            next = S::OutOfStack;
            break;
        }
        auto group = std::make_shared<StackRevealGroup>(above);
        group->setTransitionEdge(transitionEdge_);
        setRevealGroup(group);
        group->beginRevealAnimation();
        break;
    }
    default: break;
    }
    if (next == N && A) return;
    if (next == N) return;  // waiting: nothing to send
    if (next == S::InStack) {
        updateOrientationForStackElement(element);
        if (auto d = delegate_.lock()) d->stackControllerWillDisplayView(*this, element.innerView().get(), element.item());
    }
    element.setNextState(next, A);
}

void StackController::updateOrientationForStackElement(StackElement& element) {
    std::vector<std::shared_ptr<StackElement>> members;
    std::set<int> used;
    for (auto& item : stackedItems_) {
        auto e = stackElementForItem(item);
        if (!e || e.get() == &element || e->nextState() != S::InStack) continue;
        members.push_back(e);
        used.insert(e->orientation());
    }
    if (!used.count(element.orientation())) return;
    for (int o = 0; o < 3; ++o)
        if (!used.count(o)) {
            element.setOrientation(o);
            return;
        }
    element.setOrientation((members.back()->orientation() + 1) % 3);
}

bool StackController::isDataAvailableForStackElement(StackElement& element, bool loadIfNeeded) {
    if (orderedItems_.empty() || element.item() != orderedItems_.back()) return true;  // only the newest item matters
    auto source = dataSource_.lock();
    if (!source) return true;
    auto view = element.innerViewCreateIfNeeded(true);
    bool loaded = source->stackControllerIsDataLoadedForItem(*this, element.item(), view.get());
    if (!loaded && loadIfNeeded) source->stackControllerLoadDataForItem(*this, element.item(), view.get());
    double now = RunLoop::main().now();
    auto first = loadRequestDates_.find(element.item());
    if (first == loadRequestDates_.end()) {
        loadRequestDates_[element.item()] = now;
        return loaded;
    }
    if (loaded) return true;
    if (now - first->second >= kDataTimeout) {
        if (auto d = delegate_.lock()) d->stackControllerDataLoadTimedOut(*this, view.get(), element.item());
        return true;
    }
    return false;
}

void StackController::dataDidLoad(const std::string& item) {
    if (elements_.count(item)) setNeedsToUpdateStackElements();
}

// --- element callbacks -------------------------------------------------------------

void StackController::stackElementCurrentStateDidChange(StackElement& element, StackElementState from, StackElementState to) {
    auto keep = element.shared_from_this();
    auto self = shared_from_this();
    if (to != element.targetState()) {
        setNeedsToUpdateStackElements();
        return;
    }
    switch (to) {
    case S::FullSize:
        element.removeView();
        removeStackElement(element.item());
        break;
    case S::Dimmed: element.setOrientation(0); break;
    case S::InStack:
        if (from == S::Hidden || from == S::OutOfStack) {
            auto members = orderedStackedElementsWithOrientation(element.orientation());
            for (std::size_t i = 0; i + 1 < members.size(); ++i) members[i]->setTargetState(S::FadedOutUnderneath);
            if (!orderedItems_.empty() && element.item() == orderedItems_.back() && !members.empty())
                if (auto source = dataSource_.lock()) {
                    auto top = members.back();
                    auto view = top->innerView();
                    if (!source->stackControllerIsDataLoadedForItem(*this, element.item(), view.get()))
                        source->stackControllerLoadDataForItem(*this, element.item(), view.get());
                }
        }
        break;
    case S::Hidden:
    case S::OutOfStack:
    case S::FadedOutUnderneath:
        if (element.item() != defaultItem_) {
            element.removeView();
            if (!isStacked(element.item())) removeStackElement(element.item());
        }
        if (previousDefaultItem_ && *previousDefaultItem_ == element.item()) previousDefaultItem_.reset();
        if (!isStacked(element.item())) std::erase(orderedItems_, element.item());
        break;
    default: break;
    }
    setNeedsToUpdateStackElements();
}

void StackController::stackElementTargetStateDidChange(StackElement& element, StackElementState from, StackElementState to) {
    if (to == S::InStack) {
        if (from == S::Hidden)
            if (auto d = delegate_.lock()) d->stackControllerWillStackView(*this, element.innerView().get(), element.item());
        if (revealGroup_) revealGroup_->cancel(animate_);
    }
    setNeedsToUpdateStackElements();
}

void StackController::stackElementWillRemoveView(StackElement& element, View&) {
    if (auto d = delegate_.lock()) d->stackControllerWillRemoveViewForItem(*this, element.item());
    if (!isStacked(element.item())) std::erase(orderedItems_, element.item());
    if (!stackedItems_.empty())
        if (auto newest = stackElementForItem(stackedItems_.back())) isDataAvailableForStackElement(*newest, true);
}

double StackController::stackElementDelayForAnimation(StackElement& element, int animation) {
    auto d = delegate_.lock();
    return d ? d->stackControllerDelayForItem(*this, element.item(), animation) : 0;
}

std::shared_ptr<View> StackController::viewForStackElement(StackElement& element) { return stackedViewForItem(element.item()); }

std::shared_ptr<StackShadowedView> StackController::makeStackElementOuterView(const Rect& frame) {
    return std::make_shared<StackShadowedView>(frame);
}

std::shared_ptr<View> StackController::stackedViewForItem(const std::string& item) {
    if (item == defaultItem_) return defaultView_;
    auto source = dataSource_.lock();
    auto view = source ? source->stackControllerViewForItem(*this, item) : nullptr;
    if (view && !view->superview() && container_) {
        view->setAlpha(0);
        container_->addSubview(view);
    }
    return view;
}

// --- reveal group ------------------------------------------------------------------

void StackController::setRevealGroup(std::shared_ptr<StackRevealGroup> group) {
    VORN_ASSERT(!(group && revealGroup_), "doesn't support multiple reveal groups");
    if (revealGroup_) revealGroup_->setDelegate({});
    revealGroup_ = std::move(group);
    if (revealGroup_) revealGroup_->setDelegate(std::static_pointer_cast<StackRevealGroupDelegate>(shared_from_this()));
}

void StackController::stackRevealGroupDidReveal(StackRevealGroup&) { setNeedsToUpdateStackElements(); }

void StackController::stackRevealGroupDidFinish(StackRevealGroup& group) {
    if (revealGroup_.get() == &group) {
        revealGroup_->setDelegate({});
        revealGroup_.reset();
    }
    setNeedsToUpdateStackElements();
}

// --- lookups ---------------------------------------------------------------------

std::shared_ptr<StackElement> StackController::stackElementForItem(const std::string& item, bool createIfNeeded) {
    auto it = elements_.find(item);
    if (it != elements_.end()) return it->second;
    if (!createIfNeeded) return nullptr;
    auto element = std::make_shared<StackElement>(item, item == defaultItem_ ? S::FullSize : S::Hidden);
    element->setDelegate(std::static_pointer_cast<StackElementDelegate>(shared_from_this()));
    elements_[item] = element;
    return element;
}

void StackController::removeStackElement(const std::string& item) {
    auto it = elements_.find(item);
    if (it == elements_.end()) return;
    auto element = it->second;
    elements_.erase(it);
    element->setDelegate({});
    if (!elements_.empty()) return;
    auto self = shared_from_this();  // alive through the delegate's call
    if (container_) container_->setClipsToBounds(false);
    container_.reset();
    defaultItem_.clear();
    hasDefaultItem_ = false;
    previousDefaultItem_.reset();
    defaultView_.reset();
    if (auto d = delegate_.lock()) d->stackControllerDidStopStackingViews(*this);
}

std::vector<std::shared_ptr<StackElement>> StackController::orderedStackedElementsWithOrientation(int orientation) {
    std::vector<std::shared_ptr<StackElement>> members;
    for (auto& item : stackedItems_)
        if (auto e = stackElementForItem(item); e && e->nextState() == S::InStack && e->orientation() == orientation)
            members.push_back(e);
    std::stable_sort(members.begin(), members.end(), [](auto& a, auto& b) { return a->stackIndex() < b->stackIndex(); });
    return members;
}

std::vector<std::shared_ptr<StackElement>> StackController::orderedStackedElementsAboveStackElement(StackElement& element) {
    if (element.currentState() == S::Hidden) return {};
    std::vector<std::shared_ptr<StackElement>> members;
    for (auto& item : stackedItems_)
        if (auto e = stackElementForItem(item); e && e.get() != &element && e->nextState() == S::InStack) members.push_back(e);
    if (members.empty()) return {};
    members.push_back(element.shared_from_this());
    std::stable_sort(members.begin(), members.end(), [](auto& a, auto& b) { return a->stackIndex() < b->stackIndex(); });
    auto at = std::find_if(members.begin(), members.end(), [&](auto& e) { return e.get() == &element; });
    return {std::next(at), members.end()};
}

std::shared_ptr<StackElement> StackController::stackElementToReshowUnderneathStackElement(StackElement& element) {
    for (auto it = stackedItems_.rbegin(); it != stackedItems_.rend(); ++it) {
        auto e = stackElementForItem(*it);
        if (!e || e.get() == &element) continue;
        if ((e->nextState() == S::InStack && e->orientation() == element.orientation()) || e->nextState() == S::FadedOutUnderneath)
            return e;
    }
    return nullptr;
}

bool StackController::isAnyStackElementBeingStacked() {
    for (auto& item : stackedItems_)
        if (auto e = stackElementForItem(item); e && e->nextState() == S::InStack && e->currentState() == S::InTransition) return true;
    return false;
}
