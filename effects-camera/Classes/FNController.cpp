#include "FNController.h"

#include "FlashnookApplication.h"

#include "FNBottomBar.h"
#include "FNLastActiveDate.h"
#include "FNLog.h"
#include "FNResources.h"
#include "FNSelectionLabel.h"
#include "FNTileController.h"
#include "FNToolbarLayout.h"
#include "FNVistrelActivityItemProvider.h"

#include "Media/Controls/CameraButtons.h"
#include "Media/KeepAliveController.h"
#include "Photos/PhotosCountFormatter.h"
#include "Photos/ImageManager.h"
#include "Photos/PhotosStrings.h"
#include "Photos/UI/PhotosUIImages.h"
#include "Photos/UI/ActivityViewController.h"
#include "Photos/UI/PhotoPasteboard.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/LocalizedStrings.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/Button.h"
#include "UI/EditMenu.h"
#include "UI/HitTest.h"
#include "UI/ImageView.h"
#include "UI/GestureRecognizer.h"
#include "UI/Screen.h"
#include "UI/Window.h"

using namespace vorn;
using namespace vorn::ui;

namespace {

constexpr int kShelfBackgroundTag = 4;
constexpr unsigned kShelfAnimationOptions = AnimationAllowUserInteraction | AnimationBeginFromCurrentState;

// An alpha animation whose end leaves the view showing its model values: the
// toolkit keeps a presentation behind when a second animation took over the first.
void fadeView(const std::shared_ptr<View>& view, double alpha, double duration, std::function<void()> completion = {}) {
    Animator::animate(duration, [view, alpha] { view->setAlpha(alpha); },
                      [view, completion = std::move(completion)](bool) {
                          if (!Animator::isAnimating(*view) && view->hasPresentation()) view->endPresentation();
                          if (completion) completion();
                      },
                      0, kShelfAnimationOptions);
}

// The controller's own view: it answers the edit menu's Copy while first responder.
class FNControllerView : public View {
public:
    explicit FNControllerView(std::weak_ptr<FNController> controller) : controller_(std::move(controller)) {}
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformEditAction(EditAction action) const override {
        auto c = controller_.lock();
        return c && c->canPerformEditAction(action);
    }
    void performEditAction(EditAction action) override {
        if (auto c = controller_.lock(); c && action == EditAction::Copy) c->copy();
    }

private:
    std::weak_ptr<FNController> controller_;
};

bool statusBarSaysPortrait() {
    auto o = Application::shared().interfaceOrientation();
    return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown;
}

}  // namespace

std::shared_ptr<FNController> FNController::make() {
    auto controller = std::make_shared<FNController>();
    controller->setupAssets();
    std::weak_ptr<FNController> weak = controller;
    controller->zoomObserver_ = NotificationCenter::defaultCenter().addObserver(
        FNTileWillBeginZoomingNotification, nullptr, [weak](const Notification& n) {
            if (auto s = weak.lock()) s->tileWillZoom(n.sender);
        });
    return controller;
}

void FNController::tileWillZoom(const void* page) {
    // A pinch on the visible page makes room by hiding the shelf.
    auto visible = visibleTileController();
    if (visible && visible.get() == page) hideShelf(true);
}

FNController::FNController() : launchDate_(Date::now()), launchClock_(RunLoop::main().now()) {}

FNController::~FNController() {
    NotificationCenter::defaultCenter().removeObserver(zoomObserver_);
    actionBlocks_.clear();
    didStopStackingBlock_ = {};
    autoscrollTimer_.cancel();
    menuDismissal_.cancel();
    if (stackController_) {
        stackController_->setDataSource({});
        stackController_->setDelegate({});
    }
    if (sharingPopover_) sharingPopover_->completionHandler = nullptr;
    if (effectsController_) {
        effectsController_->isSwitchingCameraProperty().removeObserver(switchingObservation_);
        effectsController_->setDelegate({});
    }
    if (contentView_) contentView_->setDelegate({});
    keepAliveController_.reset();
    if (photoStreamToken_) PhotoStreamConnection::sharedConnection().resume(photoStreamToken_);
}

std::shared_ptr<FNController> FNController::self() {
    return std::static_pointer_cast<FNController>(shared_from_this());
}

Date FNController::currentDate() const {
    // The wall clock at creation moved on by the run loop's clock, so the
    // 480 s rule follows the clock that every timer uses.
    return Date(launchDate_.timeIntervalSinceReferenceDate() + (RunLoop::main().now() - launchClock_));
}

void FNController::setupAssets() {
    auto predicate = Predicate::make("savedAssetType = %d", {Value(FNStillProcessor::kSavedAssetType)});
    auto result = PhotoLibrary::sharedPhotoLibrary()->fetchAssets({*predicate});
    if (result)
        assetsFetchResult_ = std::move(*result);
    else
        fnLog().error("Cannot fetch the saved photos: %@", result.error());
}

std::size_t FNController::shelfAssetCount() const { return assetsFetchResult_ ? assetsFetchResult_->count() : 0; }

void FNController::photoLibraryDidChange(const PhotoLibraryChange& change) {
    DispatchQueue::main().async([weak = std::weak_ptr<FNController>(self()), change] {
        if (auto self = weak.lock()) self->handleLibraryChange(change);
    });
}

void FNController::handleLibraryChange(const PhotoLibraryChange& change) {
    if (!assetsFetchResult_) return;
    auto details = change.changeDetailsForFetchResult(*assetsFetchResult_);
    if (!details) return;
    assetsFetchResult_ = details->fetchResultAfterChanges;
    removeTilesAtIndices(details->removedIndexes, true);
    std::vector<std::shared_ptr<const PhotoAsset>> inserted;
    for (std::size_t i : details->insertedIndexes)
        if (i < assetsFetchResult_->count()) inserted.push_back(assetsFetchResult_->objectAtIndex(i));
    addTilesForPhotos(inserted, true);
    reloadTilesAtIndices(details->changedIndexes);
}

// --- view ------------------------------------------------------------------

void FNController::loadView() { setView(std::make_shared<FNControllerView>(self())); }

void FNController::viewDidLoad() {
    Rect b = view()->bounds();
    view()->setBackgroundColor(Color::black());
    ignoreDidStopSession_ = true;
    isPortraitLayout_ = statusBarSaysPortrait();

    effectsController_ = FNEffectsController::make();
    effectsController_->setDelegate(std::static_pointer_cast<FNEffectsControllerDelegate>(self()));
    switchingObservation_ = effectsController_->isSwitchingCameraProperty().addObserver(
        this, ObservingOptions::New, [](const auto&) {});  // observed, as the camera screen always did; no action

    stackController_ = StackController::make();
    stackController_->setDataSource(std::static_pointer_cast<StackDataSource>(self()));
    stackController_->setDelegate(std::static_pointer_cast<StackDelegate>(self()));
    stackController_->setTransitionEdge(StackEdge::Bottom);

    addChildViewController(effectsController_);
    effectsController_->view()->setFrame(b);
    effectsController_->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->addSubview(effectsController_->view());

    contentView_ = std::make_shared<FNContainerView>(b);
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    contentView_->setDelegate(std::static_pointer_cast<FNContainerViewDelegate>(self()));
    view()->addSubview(contentView_);

    double band = isPortraitLayout_ ? FNToolbarLayout::kShelfBandPortrait : FNToolbarLayout::kShelfBandLandscape;
    double shelfHeight = band + FNToolbarLayout::kBottomBarHeight;
    glassShelf_ = std::make_shared<FNContainerView>(Rect(0, b.height() - shelfHeight, b.width(), shelfHeight));
    glassShelf_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    contentView_->addSubview(glassShelf_);

    Rect shelfBounds = glassShelf_->bounds();
    Rect barFrame(0, shelfBounds.height() - FNBottomBar::kDefaultHeight, shelfBounds.width(), FNBottomBar::kDefaultHeight);
    shelfBackground_ = std::make_shared<View>(Rect(0, 0, shelfBounds.width(), shelfBounds.height() - barFrame.height()));
    shelfBackground_->setTag(kShelfBackgroundTag);
    shelfBackground_->setAlpha(0);
    shelfBackground_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The toolkit has no blur: the backdrop is a dark translucent band.
    shelfBackground_->setBackgroundColor(Color::white(0.08, 0.85));
    glassShelf_->addSubview(shelfBackground_);

    bottomBar_ = std::make_shared<FNBottomBar>(barFrame);
    bottomBar_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    glassShelf_->addSubview(bottomBar_);

    photoShelf_ = std::make_shared<ScrollView>(shelfBackground_->bounds());
    photoShelf_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    photoShelf_->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(self()));
    shelfBackground_->addSubview(photoShelf_);

    std::weak_ptr<FNController> weak = self();
    filterButton_ = std::make_shared<CameraFilterButton>(3);
    filterButton_->addAction([weak](Control&) { if (auto s = weak.lock()) s->toggleEffectsMode(); }, ControlEvent::TouchUpInside);
    shutterButton_ = std::make_shared<CameraShutterButton>(3);
    shutterButton_->setShutterMode(0);
    shutterButton_->setExclusiveTouch(true);
    shutterButton_->addAction([weak](Control& c) { if (auto s = weak.lock()) s->takePicture(c.isEnabled()); },
                              ControlEvent::TouchUpInside);
    flipButton_ = std::make_shared<CameraFlipButton>(3);
    std::weak_ptr<FNEffectsController> effects = effectsController_;
    flipButton_->addAction([effects](Control&) { if (auto e = effects.lock()) e->toggleCamera(); }, ControlEvent::TouchUpInside);
    for (View* button : {static_cast<View*>(filterButton_.get()), static_cast<View*>(shutterButton_.get()),
                         static_cast<View*>(flipButton_.get())})
        button->sizeToFit();

    selectionLabel_ = std::make_shared<Label>();
    selectionLabel_->setFont(Font::systemFont(18));
    selectionLabel_->setTextColor(Color::white(1, 0.3));
    selectionLabel_->setBackgroundColor(Color::clear());
    selectionLabel_->setTextAlignment(TextAlignment::Center);

    setCurrentMode(kCaptureMode);
    setUpCurtainAnimation(true);
}

void FNController::viewWillAppear(bool) {
    PhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(std::static_pointer_cast<PhotoLibraryChangeObserver>(self()));
    reloadTiles();
    if (effectsController_->canTakePhoto())
        showShelf(false);
    else
        hideShelf(false);
}

void FNController::viewDidAppear(bool) {
    if (!keepAliveController_) keepAliveController_ = KeepAliveController::make(effectsController_->cameraController());
}

void FNController::viewWillDisappear(bool) { PhotoLibrary::sharedPhotoLibrary()->unregisterChangeObserver(this); }

void FNController::layoutContentView(FNContainerView& view) {
    if (&view != contentView_.get()) return;
    Rect b = view.bounds();
    double barHeight = FNToolbarLayout::bottomBarHeight(0);  // no safe-area inset on this screen
    double shelfHeight = FNToolbarLayout::glassShelfHeight(isPortraitLayout_, bottomBar_->frame().height());
    glassShelf_->setFrame(Rect(0, b.height() - shelfHeight, b.width(), shelfHeight));
    Rect shelf = glassShelf_->bounds();
    bottomBar_->setFrame(Rect(0, shelf.height() - barHeight, shelf.width(), barHeight));
    shelfBackground_->setFrame(Rect(0, 0, shelf.width(), shelf.height() - barHeight));
    photoShelf_->setFrame(shelfBackground_->bounds());
    double side = tileSide();
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        auto& tile = tiles_[i];
        if (!tile->isPrinting()) tile->setFrame(Rect(tile->frame().minX(), tile->frame().minY(), side, side));
        tile->setSmallSize(!isPortraitLayout_);
        tile->setCenter(FNShelfTile::centerForIndex(i, isPortraitLayout_));
        tile->setAccessibilityLabel("Photo " + std::to_string(i + 1));
    }
    updateShelfContentLayout();
    updateStackContainerInsets();
    glassShelf_->setNeedsLayout();
    if (curtain_) curtain_->setFrame(b);
}

void FNController::setPortraitLayout(bool portrait) {
    if (portrait == isPortraitLayout_) return;
    isPortraitLayout_ = portrait;
    if (curtain_) curtain_->setStyle(portrait ? 0 : 1);
    contentView_->setNeedsLayout();
}

void FNController::viewWillTransitionToSize(Size size) {
    // The toolkit turns at once; the turn counts as one animation for the performance tests.
    auto testing = FlashnookApplication::testingAnimationDelegate();
    if (testing) testing->animationDidStart();
    if (testing)
        RunLoop::main().after(0, [] {
            if (auto t = FlashnookApplication::testingAnimationDelegate()) t->animationDidStop();
        });
    // The visible page turns with the bounds it still has.
    if (auto page = visibleTileController(); page && page->isViewLoaded())
        page->willRotateToInterfaceOrientation(int(Application::shared().interfaceOrientation()), isPortraitLayout_ ? 1 : 3);
    ViewController::viewWillTransitionToSize(size);
    effectsController_->viewWillTransitionToSize(size);
    setPortraitLayout(statusBarSaysPortrait());
    contentView_->layoutIfNeeded();
}

int FNController::getRotationContentSettings() const {
    return FNToolbarLayout::rotationOptionMask(currentMode_, !Application::shared().isStatusBarHidden(), isShelfVisible());
}

bool FNController::shouldAutorotate() const { return !effectsController_ || !effectsController_->effectsView()->hasShakeMotion(); }

// --- shelf -----------------------------------------------------------------

bool FNController::isShelfVisible() const { return glassShelf_ && glassShelf_->alpha() != 0; }

void FNController::hideShelf(bool animated) {
    double duration = animated && enableAnimations_ ? kShelfFadeDuration : 0;
    if (isShelfVisible()) {
        auto shelf = glassShelf_;
        if (duration > 0)
            fadeView(shelf, 0, duration);
        else
            shelf->setAlpha(0);
        contentView_->updateTouchArea();  // presses on the faded shelf reach the effects below
    }
    Application::shared().setStatusBarHidden(true);
}

void FNController::showShelf(bool animated) {
    if (isShelfVisible()) return;
    updateHighlightedTile();
    auto shelf = glassShelf_;
    if (animated && enableAnimations_)
        fadeView(shelf, 1, kShelfFadeDuration);
    else
        shelf->setAlpha(1);
    contentView_->updateTouchArea();
}

void FNController::toggleShelf(bool animated) {
    if (isShelfVisible())
        hideShelf(animated);
    else
        showShelf(animated);
}

// --- curtain ---------------------------------------------------------------

void FNController::prepareForDefaultImageSnapshot() { setUpCurtainAnimation(true); }

void FNController::setUpCurtainAnimation(bool) {
    if (curtain_) {
        curtain_->setHidden(false);
        return;
    }
    curtain_ = FNCurtainView::make(isPortraitLayout_ ? 0 : 1);
    curtain_->setFrame(contentView_->bounds());
    curtain_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    contentView_->insertSubviewAbove(curtain_, glassShelf_.get());
}

void FNController::performCurtainAnimation(bool open) {
    setUpCurtainAnimation(open);
    auto curtain = curtain_;
    std::weak_ptr<FNController> weak = self();
    curtain->animateWithStyle(
        open ? 0 : 1,
        [weak] {
            if (auto s = weak.lock()) s->setToolbarItemsEnabled(false);
        },
        [weak, curtain] {
            curtain->removeFromSuperview();
            if (auto s = weak.lock()) {
                if (s->curtain_ == curtain) s->curtain_.reset();
                s->setToolbarItemsEnabled(true);
            }
            if (auto app = FlashnookApplication::shared()) app->finishedTest(PerformanceTestRunner::shared().launchTestName());
        });
}

// --- foreground and background --------------------------------------------

void FNController::applicationDidFinishLaunching() { enterForeground(true); }
void FNController::applicationWillEnterForeground() { enterForeground(false); }

void FNController::enterForeground(bool launching) {
    enableAnimations_ = true;
    photoStreamToken_ = PhotoStreamConnection::sharedConnection().pause();
    if (shouldResetEffects()) effectsController_->resetEffects();
    if (!launching) {
        ignoreDidStopSession_ = true;
        effectsController_->start();
    }
}

bool FNController::shouldResetEffects() const {
    auto defaults = UserDefaults::standardUserDefaults();
    return defaults && FNLastActiveDate::shouldResetEffects(*defaults, currentDate());
}

void FNController::updateLastActiveDate() {
    if (auto defaults = UserDefaults::standardUserDefaults()) FNLastActiveDate::update(*defaults, currentDate());
}

void FNController::applicationDidEnterBackground() {
    enableAnimations_ = false;
    updateLastActiveDate();
    effectsController_->stop();
    dismissPopovers();
    if (currentMode_ == kCaptureMode) setToolbarItemsEnabled(false);
    PhotoStreamConnection::sharedConnection().resume(photoStreamToken_);
    photoStreamToken_ = {};
}

// --- modes -----------------------------------------------------------------

void FNController::setCurrentMode(int mode, bool animated) {
    if (mode == currentMode_) return;
    switch (currentMode_) {
    case kCaptureMode: stopCaptureMode(animated); break;
    case kSelectionMode: stopSelectionMode(animated); break;
    case kEditMode: stopEditMode(animated); break;
    default: break;
    }
    currentMode_ = mode;
    switch (mode) {
    case kCaptureMode: startCaptureMode(animated); break;
    case kSelectionMode: startSelectionMode(animated); break;
    case kEditMode: startEditMode(animated); break;
    default: break;
    }
}

void FNController::effectsViewAppearance(bool appearing, bool animated) {
    bool a = animated && enableAnimations_;
    if (appearing) {
        effectsController_->viewWillAppear(a);
        effectsController_->viewDidAppear(a);
    } else {
        effectsController_->viewWillDisappear(a);
        effectsController_->viewDidDisappear(a);
    }
}

void FNController::startCaptureMode(bool animated) {
    bottomBar_->setItems(toolbarItemsForControllerMode(kCaptureMode), animated);
    effectsController_->startRendering();
    effectsViewAppearance(true, animated);
}

void FNController::stopCaptureMode(bool animated) {
    effectsController_->stopRendering();
    effectsViewAppearance(false, animated);
}

void FNController::startSelectionMode(bool animated) {
    pageController_ = std::make_shared<PageViewController>();
    auto page = pageController_->view();
    page->setAlpha(0);
    page->setBackgroundColor(Color::black());
    page->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    page->setFrame(contentView_->bounds());
    addChildViewController(pageController_);
    auto& subviews = contentView_->subviews();
    auto at = std::find(subviews.begin(), subviews.end(), glassShelf_);
    contentView_->insertSubview(page, std::size_t(at - subviews.begin()));
    auto me = self();
    pageController_->setDelegate(std::static_pointer_cast<PageViewControllerDelegate>(me));
    pageController_->setDataSource(std::static_pointer_cast<PageViewControllerDataSource>(me));
    pageController_->setPageSpacing(20);
    pageController_->setPageCount(shelfAssetCount());
    pageController_->beginAppearanceTransition(true, false);
    updateVisiblePhoto();
    pageController_->endAppearanceTransition();
    resumeSelectionMode();
    if (animated && enableAnimations_)
        fadeView(page, 1, kShelfFadeDuration);
    else
        page->setAlpha(1);
}

void FNController::resumeSelectionMode() {
    if (!pageController_) return;
    auto page = pageController_->view();
    std::weak_ptr<FNController> weak = self();
    auto doubleTap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto s = weak.lock(); s && g.state() == GestureRecognized) s->toggleZoom(&g);
    });
    doubleTap->numberOfTapsRequired = 2;
    auto singleTap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto s = weak.lock(); s && g.state() == GestureRecognized) s->toggleShelf(true);
    });
    singleTap->requireGestureRecognizerToFail(doubleTap);
    auto longPress = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto s = weak.lock(); s && g.state() == GestureState::Began) s->displayPopupMenu(g);
    });
    longPress->minimumPressDuration = 0.75;
    page->addGestureRecognizer(singleTap);
    page->addGestureRecognizer(doubleTap);
    page->addGestureRecognizer(longPress);
    bottomBar_->setItems(toolbarItemsForControllerMode(kSelectionMode), true);
    showShelf(true);
    scrollTileToVisible(highlightedTile_.get(), true);
    page->setUserInteractionEnabled(true);
}

void FNController::pauseSelectionMode() {
    if (!pageController_) return;
    auto page = pageController_->view();
    auto recognizers = page->gestureRecognizers();
    for (auto& r : recognizers) page->removeGestureRecognizer(r.get());
    page->setUserInteractionEnabled(false);
}

void FNController::stopSelectionMode(bool animated) {
    pauseSelectionMode();
    auto pages = std::exchange(pageController_, nullptr);
    if (!pages) return;
    auto finish = [pages] {
        pages->beginAppearanceTransition(false, false);
        pages->view()->removeFromSuperview();
        pages->endAppearanceTransition();
        pages->removeFromParentViewController();
    };
    pages->setDelegate({});
    pages->setDataSource({});
    auto page = pages->view();
    if (animated && enableAnimations_)
        fadeView(page, 0, kShelfFadeDuration, finish);
    else
        finish();
}

void FNController::startEditMode(bool animated) {
    // Nothing else makes the stack's container: entering edit mode makes it (once) and shows it.
    initializeStackRootView();
    if (auto container = stackContainerView()) {
        didStopStackingBlock_ = nullptr;
        container->setHidden(false);
    }
    bottomBar_->setItems(toolbarItemsForControllerMode(kEditMode), animated);
    for (auto& tile : tiles_) tile->setShowsBadge(true);
    displaySelectedStack(animated);
    if (highlightedTile_) selectTile(*highlightedTile_);
    updateSelectionLabel();
}

void FNController::stopEditMode(bool animated) {
    dismissPopovers();
    for (auto& tile : tiles_) tile->setShowsBadge(false);
    stopEditStack(animated);
    deselectAllTiles();
    updateSelectionLabel();
}

void FNController::leaveToCaptureMode() {
    deselectAllTiles();
    setHighlightedTile(nullptr);
    setCurrentMode(kCaptureMode);
}

void FNController::takePicture(bool senderEnabled) {
    if (dismissPopovers()) return;
    if (currentMode_ == kCaptureMode)
        effectsController_->takePicture(senderEnabled);
    else
        leaveToCaptureMode();
}

void FNController::toggleEffectsMode() {
    if (dismissPopovers()) return;
    if (currentMode_ == kCaptureMode)
        effectsController_->toggleEffectsMode();
    else
        leaveToCaptureMode();
}

void FNController::toggleCamera() { effectsController_->toggleCamera(); }


// --- toolbar ---------------------------------------------------------------

const std::vector<std::shared_ptr<BarButtonItem>>& FNController::toolbarItemsForControllerMode(int mode) {
    static const std::vector<std::shared_ptr<BarButtonItem>> none;
    if (mode < kCaptureMode || mode > kEditMode) return none;
    auto& list = itemLists_[mode - 1];
    if (!list.empty()) return list;
    std::weak_ptr<FNController> weak = self();
    for (const auto& spec : FNToolbarLayout::itemsForMode(mode, Screen::main().scale())) {
        using K = FNToolbarItemSpec::Kind;
        std::shared_ptr<BarButtonItem> item;
        auto symbolButton = [](const char* name, const char* fallback, const char* label) {
            auto button = std::make_shared<Button>(ButtonType::Custom);
            auto image = Image::systemImage(name, 28);
            if (!image) image = Image::systemImage(fallback, 28);
            if (image) image = image->withTintColor(Color::whiteColor());  // the bar is black
            button->setImage(image);
            button->setAccessibilityLabel(label);
            button->setContentEdgeInsets({4, 4, 4, 4});
            button->sizeToFit();  // as big as its image
            return button;
        };
        // A symbol button whose press sends the command with the button as its popover anchor.
        auto commandItem = [&](const char* name, const char* fallback, const char* label,
                               void (FNController::*command)(const std::shared_ptr<View>&)) {
            auto button = symbolButton(name, fallback, label);
            std::weak_ptr<View> sender = button;
            button->addAction([weak, sender, command](Control&) {
                if (auto s = weak.lock()) ((*s).*command)(sender.lock());
            }, ControlEvent::TouchUpInside);
            return std::make_shared<BarButtonItem>(button);
        };
        switch (spec.kind) {
        case K::FixedSpace:
            item = std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace, nullptr);
            item->width = spec.width;
            break;
        case K::FlexibleSpace: item = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, nullptr); break;
        case K::Filter: item = std::make_shared<BarButtonItem>(filterButton_); break;
        case K::Shutter: item = std::make_shared<BarButtonItem>(shutterButton_); break;
        case K::Flip: item = std::make_shared<BarButtonItem>(flipButton_); break;
        case K::Share: item = commandItem("share", "square.and.arrow.up", "Share", &FNController::shareCurrentlySelectedPhotos); break;
        case K::Delete: item = commandItem("trash", "trash", "Delete", &FNController::deleteCurrentlySelectedPhotos); break;
        case K::SelectionLabel: item = std::make_shared<BarButtonItem>(selectionLabel_); break;
        case K::Cancel:
            item = std::make_shared<BarButtonItem>(PhotosStrings::localizedString("Cancel"), BarButtonItemStyle::Plain,
                                                   [weak](BarButtonItem&) {
                if (auto s = weak.lock()) s->setCurrentMode(kSelectionMode, true);
            });
            break;
        }
        list.push_back(item);
    }
    return list;
}

std::shared_ptr<BarButtonItem> FNController::editItem() {
    if (!editItem_) {
        std::weak_ptr<FNController> weak = self();
        editItem_ = std::make_shared<BarButtonItem>(PhotosStrings::localizedString("Edit"), BarButtonItemStyle::Plain,
                                                    [weak](BarButtonItem&) {
            if (auto s = weak.lock()) s->enterEditMode();
        });
    }
    return editItem_;
}

void FNController::updateSelectionLabel() {
    static const LocalizedStrings strings(FNResources::folder());
    auto lookup = [](const std::string& key) { return strings.localizedString(key, "", "Flashnook"); };
    selectionLabel_->setText(FNSelectionLabel::text(lookup, selectedItems.size()));
    selectionLabel_->sizeToFit();
}

void FNController::setToolbarItemsEnabled(bool enabled) { bottomBar_->setEnabled(enabled); }

// --- effects controller delegate ------------------------------------------

void FNController::effectsControllerWillChangeMode(FNEffectsController& controller) {
    auto app = FlashnookApplication::shared();
    if (controller.canTakePhoto() && !(app && app->currentTestRequestsShelfSuppression())) showShelf(true);
}

void FNController::effectsControllerDidChangeMode(FNEffectsController& controller) {
    if (!controller.canTakePhoto()) hideShelf(true);
}

void FNController::effectsControllerDidStartPreview(FNEffectsController&) {
    fnLog().notice("First preview frame shown");
    performCurtainAnimation(true);
}

void FNController::effectsControllerCaptureSessionDidStartRunning() { ignoreDidStopSession_ = false; }

void FNController::effectsControllerCaptureSessionDidStopRunning() {
    if (!ignoreDidStopSession_ && Application::shared().applicationState() == ApplicationState::Active)
        performCurtainAnimation(false);
}

// --- the photo shelf ---------------------------------------------------------

std::optional<std::size_t> FNController::indexOfTile(const FNShelfTile* tile) const {
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].get() == tile) return i;
    return std::nullopt;
}

std::shared_ptr<FNShelfTile> FNController::tileWithUUID(const std::string& uuid) const {
    for (auto& tile : tiles_)
        if (tile->uuid() == uuid) return tile;
    return nullptr;
}

std::vector<std::shared_ptr<FNShelfTile>> FNController::selectedTiles() const {
    std::vector<std::shared_ptr<FNShelfTile>> selected;
    for (auto& tile : tiles_)
        if (tile->isSelected()) selected.push_back(tile);
    return selected;
}

void FNController::updateShelfContentLayout() {
    Size content = FNShelfTile::contentSizeForCount(tiles_.size(), isPortraitLayout_);
    photoShelf_->setContentSize(content);
    photoShelf_->setContentInset({0, FNShelfTile::leftContentInset(photoShelf_->frame().width(), content.width), 0, 0});
}

void FNController::reloadTiles() {
    std::string remembered = highlightedTile_ ? highlightedTile_->uuid() : std::string();
    selectedItems.clear();
    cachedUUIDs_.clear();
    setHighlightedTile(nullptr);
    previousHighlightedTile_.reset();
    for (auto& tile : tiles_) {
        if (auto printing = tile->printingView()) printing->removeFromSuperview();
        tile->removeFromSuperview();
    }
    tiles_.clear();
    if (assetsFetchResult_) addTilesForPhotos(assetsFetchResult_->assets(), false);
    if (!remembered.empty() && !tiles_.empty() && assetsFetchResult_ && assetsFetchResult_->indexOfAssetWithUUID(remembered)) {
        auto tile = tileWithUUID(remembered);
        setHighlightedTile(tile ? tile : tiles_.back());
        updateVisiblePhoto();
    }
    scrollTileToVisible(highlightedTile_ ? highlightedTile_.get() : (tiles_.empty() ? nullptr : tiles_.back().get()), false);
}

std::vector<std::shared_ptr<FNShelfTile>> FNController::addTilesForPhotos(const std::vector<std::shared_ptr<const PhotoAsset>>& photos,
                                                                        bool animated) {
    std::vector<std::shared_ptr<FNShelfTile>> added;
    double side = tileSide();
    std::weak_ptr<FNController> weak = self();
    for (const auto& photo : photos) {
        if (!photo || !assetsFetchResult_) continue;
        auto index = assetsFetchResult_->indexOfAssetWithUUID(photo->uuid());
        auto tile = std::make_shared<FNShelfTile>(Rect(0, 0, side, side));
        tile->setSmallSize(!isPortraitLayout_);
        tile->setIconFromAsset(photo, side * Screen::main().scale());
        tile->setUUID(photo->uuid());
        tile->setCenter(FNShelfTile::centerForIndex(index.value_or(tiles_.size()), isPortraitLayout_));
        tile->setShowsBadge(currentMode_ == kEditMode);
        std::weak_ptr<FNShelfTile> weakTile = tile;
        auto on = [weak, weakTile](void (FNController::*handler)(FNShelfTile&)) {
            return [weak, weakTile, handler](Control&) {
                auto s = weak.lock();
                auto t = weakTile.lock();
                if (s && t) ((*s).*handler)(*t);
            };
        };
        tile->addAction(on(&FNController::beginTouchTile), ControlEvent::TouchDown);
        tile->addAction(on(&FNController::dragInOrOut), ControlEvent::TouchDragEnter | ControlEvent::TouchDragExit);
        tile->addAction(on(&FNController::endTouchTile), ControlEvent::TouchUpInside);
        tile->addAction(on(&FNController::cancelTouchTile), ControlEvent::TouchUpOutside);
        // In fetch order, so a tile's index is its photo's: a photo dated before others goes in between.
        std::size_t at = std::min(index.value_or(tiles_.size()), tiles_.size());
        tiles_.insert(tiles_.begin() + long(at), tile);
        for (std::size_t i = at; i < tiles_.size(); ++i) {
            tiles_[i]->setCenter(FNShelfTile::centerForIndex(i, isPortraitLayout_));
            tiles_[i]->setAccessibilityLabel("Photo " + std::to_string(i + 1));
        }
        photoShelf_->addSubview(tile);
        added.push_back(tile);
    }
    if (added.empty()) return added;
    auto last = added.back();
    if (!animated) {
        shelfBackground_->setAlpha(1);
        updateShelfContentLayout();
        scrollTileToVisible(last.get(), false);
    } else {
        if (added.size() > 1) fnLog().error("Animating multiple added photos is not implemented.");
        last->setHidden(true);
        auto print = [last] {
            last->setHidden(false);
            last->animatePrinting({});
        };
        if (shelfBackground_->alpha() < 1) {
            // The shelf was empty: the band fades in before the first print.
            updateShelfContentLayout();
            scrollTileToVisible(last.get(), false);
            fadeView(shelfBackground_, 1, kShelfFadeDuration, print);
        } else {
            updateShelfContentLayout();
            scrollTileToVisible(last.get(), true);
            RunLoop::main().after(kTileSlideDuration, print);
        }
    }
    if (pageController_) pageController_->setPageCount(tiles_.size());
    updateSelectionLabel();
    return added;
}

void FNController::removeTilesAtIndices(const std::vector<std::size_t>& indices, bool animated) {
    if (indices.empty()) return;
    std::set<std::size_t> removed(indices.begin(), indices.end());
    long visible = pageController_ ? pageController_->visibleIndex() : -1;
    // Indexes after a removed one move down; removed ones drop out.
    std::set<std::size_t> kept;
    for (std::size_t i : selectedItems) {
        if (removed.count(i)) continue;
        std::size_t before = std::size_t(std::distance(removed.begin(), removed.lower_bound(i)));
        kept.insert(i - before);
    }
    selectedItems = std::move(kept);
    // What the walk finds, read again when the animation ends.
    struct Removal {
        std::vector<std::shared_ptr<FNShelfTile>> gone;
        long visible = -1;
        bool highlightRemoved = false;
    };
    auto r = std::make_shared<Removal>();
    r->visible = visible;
    double step = tileSide() + FNShelfTile::kGap;
    auto moveTiles = [this, r, removed, step] {
        std::vector<std::shared_ptr<FNShelfTile>> remaining;
        std::size_t removedBefore = 0;
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            auto& tile = tiles_[i];
            if (removed.count(i)) {
                ++removedBefore;
                r->gone.push_back(tile);
                Rect f = tile->frame();
                tile->setAlpha(0);
                tile->setFrame(Rect(f.midX() - f.width() / 4, f.midY() - f.height() / 4, f.width() / 2, f.height() / 2));
                if (tile == highlightedTile_) {
                    r->highlightRemoved = true;
                    setHighlightedTile(nullptr);
                }
                if (long(remaining.size()) < r->visible) --r->visible;
            } else {
                Point c = tile->center();
                tile->setCenter({c.x - step * double(removedBefore), c.y});
                remaining.push_back(tile);
            }
        }
        tiles_ = remaining;
        if (!tiles_.empty()) updateShelfContentLayout();
        if (r->visible != -1) {
            r->visible = std::min(r->visible, long(tiles_.size()) - 1);
            setHighlightedTile(r->visible >= 0 ? tiles_[std::size_t(r->visible)] : nullptr);
        }
    };
    std::weak_ptr<FNController> weak = self();
    auto finished = [weak, r, animated] {
        auto s = weak.lock();
        if (!s) return;
        if (s->dragSelectionHandler_) s->dragSelectionHandler_->tilesWereRemoved(r->gone);
        for (auto& tile : r->gone) tile->removeFromSuperview();
        if (!s->tiles_.empty()) {
            if (auto pages = s->pageController_) {
                long shown = pages->visibleIndex();
                pages->setPageCount(s->tiles_.size());
                if (r->visible == shown)
                    pages->reloadVisiblePage();
                else
                    pages->setVisibleIndex(r->visible, false);
            }
            s->updateSelectionLabel();
            if (s->currentMode_ == kEditMode) s->redisplayStackAfterRemoval(r->highlightRemoved, animated);
        } else {
            s->setCurrentMode(kCaptureMode, true);
            s->updateShelfContentLayout();
            fadeView(s->shelfBackground_, 0, kShelfFadeDuration);
        }
    };
    if (animated && enableAnimations_) {
        Animator::animate(kTileRemoveDuration, moveTiles, [finished](bool) { finished(); }, 0, kShelfAnimationOptions);
    } else {
        moveTiles();
        finished();
    }
}

void FNController::reloadTilesAtIndices(const std::vector<std::size_t>& indices) {
    if (!assetsFetchResult_) return;
    for (std::size_t i : indices)
        if (i < tiles_.size() && i < assetsFetchResult_->count())
            tiles_[i]->setIconFromAsset(assetsFetchResult_->objectAtIndex(i), tileSide() * Screen::main().scale());
}

// --- highlight -------------------------------------------------------------

void FNController::setHighlightedTile(const std::shared_ptr<FNShelfTile>& tile) {
    if (tile == highlightedTile_) return;
    if (highlightedTile_) {
        highlightedTile_->setIcon(std::nullopt, 0, {});
        highlightedTile_->setReviewed(false);
    }
    highlightedTile_ = tile;
    if (tile) tile->setReviewed(true);
}

void FNController::updateVisiblePhoto() {
    if (!pageController_) return;
    long index = -1;
    if (!assetsFetchResult_ || assetsFetchResult_->count() == 0)
        index = 0;
    else if (highlightedTile_)
        if (auto at = assetsFetchResult_->indexOfAssetWithUUID(highlightedTile_->uuid())) index = long(*at);
    pageController_->setVisibleIndex(index, false);
}

void FNController::updateHighlightedTile() {
    std::shared_ptr<FNShelfTile> tile;
    if (currentMode_ == kSelectionMode && !tiles_.empty() && pageController_ && pageController_->visibleIndex() != -1 &&
        std::size_t(pageController_->visibleIndex()) < tiles_.size())
        tile = tiles_[std::size_t(pageController_->visibleIndex())];
    setHighlightedTile(tile);
    scrollTileToVisible(tile.get(), false);
}

// --- tile touches ------------------------------------------------------------

void FNController::beginTouchTile(FNShelfTile& tile) {
    auto touched = tileWithUUID(tile.uuid());
    std::weak_ptr<FNController> weak = self();
    addBlockNamed("Edit Tiles", [weak] {
        if (auto s = weak.lock()) s->previousHighlightedTile_.reset();
    });
    switch (currentMode_) {
    case kCaptureMode: setHighlightedTile(touched); break;
    case kSelectionMode: {
        bool dismissed = dismissPopovers();
        previousHighlightedTile_ = highlightedTile_;
        if (touched != highlightedTile_) {
            setHighlightedTile(touched);
            updateVisiblePhoto();
        } else if (!dismissed) {
            setHighlightedTile(nullptr);
        }
        break;
    }
    case kEditMode:
        if (tile.isSelected())
            deselectTile(tile);
        else
            selectTile(tile);
        if (highlightedTile_) highlightedTile_->setReviewed(tile.isSelected());
        break;
    default: break;
    }
}

void FNController::dragInOrOut(FNShelfTile& tile) {
    auto touched = tileWithUUID(tile.uuid());
    switch (currentMode_) {
    case kCaptureMode: setHighlightedTile(tile.isTouchInside() ? touched : nullptr); break;
    case kSelectionMode:
        setHighlightedTile(tile.isTouchInside() ? touched : previousHighlightedTile_);
        updateVisiblePhoto();
        break;
    case kEditMode:
        if (tile.isSelected())
            deselectTile(tile);
        else
            selectTile(tile);
        break;
    default: break;
    }
}

void FNController::endTouchTile(FNShelfTile& tile) {
    switch (currentMode_) {
    case kCaptureMode:
        setHighlightedTile(tileWithUUID(tile.uuid()));
        setCurrentMode(kSelectionMode, true);
        break;
    case kSelectionMode:
        if (highlightedTile_) {
            scrollTileToVisible(highlightedTile_.get(), true);
            updateVisiblePhoto();
        } else {
            setCurrentMode(kCaptureMode, true);
        }
        break;
    case kEditMode:
        if (highlightedTile_) highlightedTile_->setReviewed(tile.isSelected());
        break;
    default: break;
    }
    performBlockNamed("Edit Tiles", true);
}

void FNController::cancelTouchTile(FNShelfTile&) {
    switch (currentMode_) {
    case kCaptureMode: setHighlightedTile(nullptr); break;
    case kSelectionMode: scrollTileToVisible(highlightedTile_.get(), true); break;
    case kEditMode:
        if (highlightedTile_) highlightedTile_->setReviewed(selectedItems.empty());
        break;
    default: break;
    }
    performBlockNamed("Edit Tiles", true);
}

// --- selection -----------------------------------------------------------------

void FNController::selectTile(FNShelfTile& tile) {
    if (tile.isSelected()) return;
    auto index = indexOfTile(&tile);
    if (!index) return;
    tile.setSelected(true);
    selectedItems.insert(*index);
    updateSelectionLabel();
    displaySelectedStack(true);
}

void FNController::deselectTile(FNShelfTile& tile) {
    if (!tile.isSelected()) return;
    tile.setSelected(false);
    if (auto index = indexOfTile(&tile)) selectedItems.erase(*index);
    updateSelectionLabel();
    displaySelectedStack(true);
}

void FNController::deselectAllTiles() {
    for (auto& tile : tiles_) tile->setSelected(false);
    selectedItems.clear();
}

// --- shelf scrolling ---------------------------------------------------------

bool FNController::scrollTileToVisible(const FNShelfTile* tile, bool animated) {
    if (!tile) return false;
    double s = tileSide();
    Point c = tile->center();
    Rect square(c.x - s / 2, c.y - s / 2, s, s);
    Rect b = photoShelf_->bounds();
    if (square.minX() >= b.minX() && square.maxX() <= b.maxX() && square.minY() >= b.minY() && square.maxY() <= b.maxY())
        return false;
    photoShelf_->scrollRectToVisible(Rect(square.minX() - 2, square.minY(), square.width() + 4, square.height()), animated);
    return true;
}

void FNController::autoscrollGesture(GestureRecognizer& gesture) { autoscrollAtLocation(gesture.locationInView(photoShelf_.get())); }

void FNController::autoscrollAtLocation(Point location) {
    Rect b = photoShelf_->bounds();
    Rect strip(location.x - kAutoscrollStrip / 2, b.minY(), kAutoscrollStrip, b.height());
    if (strip.minX() >= b.minX() && strip.maxX() <= b.maxX()) {
        stopAutoscrolling();
        return;
    }
    // Kept in the content view, so the strip moves on as the shelf scrolls under the finger.
    autoscrollPosition_ = photoShelf_->convertPoint(location, contentView_.get());
    if (autoscrollTimer_) return;
    std::weak_ptr<FNController> weak = self();
    autoscrollTimer_ = RunLoop::main().every(kAutoscrollInterval, [weak] {
        auto s = weak.lock();
        if (!s) return;
        Point p = s->contentView_->convertPoint(s->autoscrollPosition_, s->photoShelf_.get());
        Rect shelf = s->photoShelf_->bounds();
        s->photoShelf_->scrollRectToVisible(Rect(p.x - kAutoscrollStrip / 2, shelf.minY(), kAutoscrollStrip, shelf.height()), false);
    });
}

void FNController::stopAutoscrolling() {
    autoscrollTimer_.cancel();
    autoscrollTimer_ = {};
    autoscrollPosition_ = {0, 0};
}

std::shared_ptr<FNShelfTile> FNController::tileAtLocation(Point location) const {
    auto hit = hitTest(*photoShelf_, location);
    for (auto v = hit; v; v = v->superview())
        if (auto tile = std::dynamic_pointer_cast<FNShelfTile>(v)) return tile;
    return nullptr;
}

void FNController::scrollViewWillBeginDragging(ScrollView& scrollView) {
    if (&scrollView == photoShelf_.get()) dismissPopovers();
}

// --- the paged viewer ----------------------------------------------------------

std::shared_ptr<FNTileController> FNController::viewControllerAtIndex(long index) const {
    if (!assetsFetchResult_ || index < 0 || std::size_t(index) >= assetsFetchResult_->count()) return nullptr;
    return std::make_shared<FNTileController>(assetsFetchResult_->objectAtIndex(std::size_t(index)));
}

namespace {
long pageIndex(const std::optional<FetchResult>& photos, ViewController* page, long visible) {
    auto tile = dynamic_cast<FNTileController*>(page);
    if (!tile || !photos || !tile->photo()) return visible;
    auto at = photos->indexOfAssetWithUUID(tile->photo()->uuid());
    return at ? long(*at) : -2;
}
}  // namespace

std::shared_ptr<ViewController> FNController::viewControllerLeftOf(PageViewController& pager, ViewController* page) {
    long index = pageIndex(assetsFetchResult_, page, pager.visibleIndex());
    return viewControllerAtIndex(page ? index - 1 : index);
}

std::shared_ptr<ViewController> FNController::viewControllerRightOf(PageViewController& pager, ViewController* page) {
    long index = pageIndex(assetsFetchResult_, page, pager.visibleIndex());
    return viewControllerAtIndex(page ? (index < 0 ? -1 : index + 1) : index);
}

void FNController::pageControllerWillBeginPaging(PageViewController&) { hideShelf(true); }

void FNController::pageControllerDidEndPaging(PageViewController&) {
    if (isShelfVisible()) updateHighlightedTile();
}

std::shared_ptr<FNTileController> FNController::visibleTileController() const {
    return pageController_ ? std::dynamic_pointer_cast<FNTileController>(pageController_->visibleViewController()) : nullptr;
}

void FNController::toggleZoom(const GestureRecognizer* sender) {
    if (auto page = visibleTileController()) page->toggleZoom(sender);
}

void FNController::selectFirstShelfAsset() {
    showShelf(false);
    setCurrentMode(kSelectionMode, true);
    updateHighlightedTile();
}

// --- menu, copy, delete, share -------------------------------------------------

bool FNController::canPerformEditAction(EditAction action) const { return action == EditAction::Copy; }

void FNController::displayPopupMenu(GestureRecognizer& gesture) {
    if (!gesture.view()) return;
    displayPopupMenuAt(*gesture.view(), gesture.locationInView(gesture.view()));
}

void FNController::displayPopupMenuAt(View& view, Point centroid) {
    if (EditMenu::shared().isMenuVisible()) return;
    this->view()->becomeFirstResponder();
    EditMenu::shared().showMenu(view, Rect(centroid.x, centroid.y - 20, 1, 1), true);
    menuDismissal_.cancel();
    std::weak_ptr<FNController> weak = self();
    menuDismissal_ = RunLoop::main().after(kPopupMenuLifetime, [weak] {
        if (auto s = weak.lock()) s->dismissPopupMenu();
    });
}

void FNController::dismissPopupMenu() {
    menuDismissal_.cancel();
    EditMenu::shared().hideMenu(true);
    if (auto page = visibleTileController(); page && page->isViewLoaded()) page->view()->resignFirstResponder();
    view()->resignFirstResponder();
}

std::vector<std::shared_ptr<const PhotoAsset>> FNController::photosAtIndexes(const std::set<std::size_t>& indexes) const {
    std::vector<std::shared_ptr<const PhotoAsset>> photos;
    if (!assetsFetchResult_) return photos;
    for (std::size_t i : indexes)
        if (i < assetsFetchResult_->count()) photos.push_back(assetsFetchResult_->objectAtIndex(i));
    return photos;
}

void FNController::copy() {
    std::set<std::size_t> indexes;
    if (currentMode_ == kEditMode)
        indexes = selectedItems;
    else if (currentMode_ == kSelectionMode) {
        if (auto at = indexOfTile(highlightedTile_.get())) indexes.insert(*at);
    } else
        return;
    auto photos = photosAtIndexes(indexes);
    if (photos.empty()) return;
    PhotoPasteboard::copyAssets(*PhotoLibrary::sharedPhotoLibrary(), photos);
}

std::string FNController::deleteTitle(std::size_t albums, std::size_t photos, const std::string& suffix) {
    if (albums == 0) return {};
    std::string key = "DELETE_WARNING_ALBUM" + std::string(albums == 1 ? "" : "S") + "_" + suffix + (photos == 1 ? "" : "S");
    std::string text = PhotosStrings::localizedString(key);
    if (albums == 1) return text;
    // The table's text is a format with the count as its one placeholder; nothing else in it is read.
    std::string count = PhotosCountFormatter::sharedFormatter().stringFromCount(std::int64_t(albums));
    auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, count);
    return text;
}

void FNController::deleteCurrentlySelectedPhotos(const std::shared_ptr<View>& sender) {
    if (dismissPopovers()) return;
    if (selectedItems.empty() && highlightedTile_)
        if (auto at = indexOfTile(highlightedTile_.get())) selectedItems.insert(*at);
    confirmDeleteItems(selectedItems, sender);
}

void FNController::deleteSelectedItems(const std::shared_ptr<View>& sender) {
    if (!dismissPopovers()) confirmDeleteItems(selectedItems, sender);
}

void FNController::confirmDeleteTile(const std::shared_ptr<FNShelfTile>& tile) {
    if (currentMode_ != kSelectionMode || !tile || dismissPopovers()) return;
    std::weak_ptr<FNController> weak = self();
    std::weak_ptr<FNShelfTile> weakTile = tile;
    didEndScrollingBlock_ = [weak, weakTile] {
        auto s = weak.lock();
        auto t = weakTile.lock();
        if (!s || !t) return;
        if (auto at = s->indexOfTile(t.get())) s->confirmDeleteItems({*at}, t);
    };
    if (!scrollTileToVisible(tile.get(), true)) {
        if (auto block = std::exchange(didEndScrollingBlock_, nullptr)) block();
    }
}

void FNController::scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {
    if (&scrollView != photoShelf_.get()) return;
    if (auto block = std::exchange(didEndScrollingBlock_, nullptr)) block();
}

void FNController::confirmDeleteItems(const std::set<std::size_t>& indexes, const std::shared_ptr<View>& anchor) {
    dismissPopovers();
    auto photos = photosAtIndexes(indexes);
    // The sheet deletes the photos it was shown for, whatever arrives or goes under it.
    cachedUUIDs_.clear();
    for (auto& photo : photos) cachedUUIDs_.push_back(photo->uuid());
    auto library = PhotoLibrary::sharedPhotoLibrary();
    std::size_t albums = library->albumCountContainingAssets(cachedUUIDs_);
    std::string title = deleteTitle(albums, photos.size(), PhotosStrings::itemKindSuffix(photos));
    static const LocalizedStrings strings(FNResources::folder());
    std::string actionTitle = strings.localizedString(indexes.size() < 2 ? "SINGULAR_DELETE_PHOTO" : "PLURAL_DELETE_PHOTO", "",
                                                      "Flashnook");
    alert_ = AlertController::make(title, "", AlertStyle::ActionSheet);
    std::weak_ptr<FNController> weak = self();
    alert_->addAction(AlertAction::make(actionTitle, AlertActionStyle::Destructive, [weak] {
        auto s = weak.lock();
        if (!s) return;
        s->alert_.reset();
        auto uuids = s->cachedUUIDs_;
        PhotoLibrary::sharedPhotoLibrary()->performChanges(
            [uuids](PhotoLibraryChangeRequest& request) { request.deleteAssets(uuids); },
            [weak](bool, std::optional<Error> error) {
                if (error) fnLog().error("Cannot delete the photos: %@", *error);
                DispatchQueue::main().async([weak] {
                    if (auto s = weak.lock()) s->cachedUUIDs_.clear();
                });
            });
    }));
    alert_->setModalPresentationStyle(ModalPresentationStyle::Popover);
    // The popover is as large as the sheet's card.
    auto sheetView = alert_->view();
    sheetView->setBackgroundColor(Color::clear());
    if (!sheetView->subviews().empty()) {
        Rect card = sheetView->subviews().back()->frame();
        alert_->setPreferredContentSize({card.width(), card.height() + 20});
    }
    if (anchor) alert_->setPopoverSource(anchor, {});
    presentViewController(alert_, true);
}

void FNController::shareCurrentlySelectedPhotos(const std::shared_ptr<View>& sender) {
    dismissPopovers();
    std::set<std::size_t> indexes = selectedItems;
    if (indexes.empty() && highlightedTile_)
        if (auto at = indexOfTile(highlightedTile_.get())) indexes.insert(*at);
    auto photos = photosAtIndexes(indexes);
    if (photos.empty()) return;
    auto items = ActivityViewController::activityItemsForAssets(photos);
    auto sheet = std::make_shared<ActivityViewController>(items);
    sheet->setExcludedActivityTypes({ActivityType::SlideShow, ActivityType::StreamToDisplay, ActivityType::UseAsWallpaper,
                                     ActivityType::AddToReadingList, ActivityType::AssignToContact, ActivityType::Print,
                                     ActivityType::SharedAlbumStream, ActivityType::Hide, ActivityType::Duplicate,
                                     ActivityType::SetKeyFace, ActivityType::NotThisPerson, ActivityType::AutoloopFeedback,
                                     ActivityType::ImageQualityFeedback, ActivityType::AddToAlbum, ActivityType::CopyLink});
    configureShareHeader(*sheet, photos.front());
    std::weak_ptr<FNController> weak = self();
    std::weak_ptr<ActivityViewController> weakSheet = sheet;
    sheet->completionHandler = [weak, weakSheet](const std::string& type, bool completed) {
        if (completed) fnLog().info("Shared with %{public}s", type.c_str());
        auto s = weak.lock();
        auto sheet = weakSheet.lock();
        if (s && sheet) s->popoverControllerDidDismissPopover(*sheet);
    };
    sharingPopover_.reset();
    sharingPopover_ = sheet;
    if (sender) sheet->setPopoverSource(sender, {});
    presentViewController(sheet, false);
}

void FNController::popoverControllerDidDismissPopover(ActivityViewController& popover) {
    if (sharingPopover_.get() != &popover) return;
    sharingPopover_->completionHandler = nullptr;
    sharingPopover_.reset();
}

bool FNController::dismissPopovers() {
    bool dismissed = false;
    if (alert_) {
        auto alert = std::exchange(alert_, nullptr);
        if (presentedViewController() == alert) {
            dismissViewController(true);
            dismissed = true;
        }
    }
    if (sharingPopover_) {
        auto sheet = std::exchange(sharingPopover_, nullptr);
        sheet->completionHandler = nullptr;
        if (presentedViewController() == sheet) {
            dismissViewController(true);
            dismissed = true;
        }
    }
    return dismissed;
}

// --- edit mode's stack -----------------------------------------------------------

std::vector<std::string> FNController::selectedStackItems() const {
    std::vector<std::string> items;
    if (!assetsFetchResult_) return items;
    for (std::size_t i : selectedItems)
        if (i < assetsFetchResult_->count()) items.push_back(assetsFetchResult_->objectAtIndex(i)->uuid());
    return items;
}

void FNController::displaySelectedStack(bool animated) {
    if (currentMode_ != kEditMode || !stackController_) return;
    stackController_->displayStackedViewsForItems(selectedStackItems(), animated);
}

void FNController::stopEditStack(bool animated) {
    std::weak_ptr<FNController> weak = self();
    didStopStackingBlock_ = [weak] {
        auto s = weak.lock();
        if (!s) return;
        if (s->stackContainer_) s->stackContainer_->removeFromSuperview();
        s->stackContainer_.reset();
        s->defaultStackView_.reset();
    };
    if (stackController_) stackController_->removeStackedViews(animated);
}

void FNController::redisplayStackAfterRemoval(bool highlightRemoved, bool animated) {
    auto old = highlightRemoved ? std::exchange(defaultStackView_, nullptr) : nullptr;
    displaySelectedStack(animated);
    if (old) old->removeFromSuperview();
}

std::shared_ptr<FNStackContainerView> FNController::stackContainerView() const {
    return std::dynamic_pointer_cast<FNStackContainerView>(contentView_ ? contentView_->viewWithTag(kStackContainerTag) : nullptr);
}

void FNController::initializeStackRootView() {
    if (stackContainerView()) return;
    stackContainer_ = std::make_shared<FNStackContainerView>(contentView_->bounds());
    stackContainer_->setTag(kStackContainerTag);
    stackContainer_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto pattern = Image::fromFile(FNResources::path("FNBackgroundTexture.png"));
    stackContainer_->setBackgroundColor(Color::rgb(0.2, 0.2, 0.19));
    if (pattern) stackContainer_->setPatternImage(*pattern);
    stackContainer_->setHidden(true);
    auto& subviews = contentView_->subviews();
    auto at = std::find(subviews.begin(), subviews.end(), glassShelf_);
    contentView_->insertSubview(stackContainer_, std::size_t(at - subviews.begin()));
    updateStackContainerInsets();
}

void FNController::updateStackContainerInsets() {
    auto container = stackContainerView();
    if (!container) return;
    double statusBar = 20;
    double band = isPortraitLayout_ ? FNToolbarLayout::kShelfBandPortrait : FNToolbarLayout::kShelfBandLandscape;
    container->setEdgeInsets({statusBar, 0, band + bottomBar_->frame().height(), 0});
}

std::shared_ptr<View> FNController::makeStackTile(const std::string& uuid, const Rect& frame) const {
    auto tile = std::make_shared<ImageView>(std::nullopt, frame);
    tile->setContentMode(ContentMode::ScaleAspectFill);
    tile->setClipsToBounds(true);
    tile->setBackgroundColor(Color::black());
    auto photo = PhotoLibrary::sharedPhotoLibrary()->assetWithUUID(uuid);
    if (photo) {
        Rect screen = Screen::main().bounds();
        int w = int(screen.width() * Screen::main().scale()), h = int(screen.height() * Screen::main().scale());
        auto pixels = ImageManager::defaultManager()->imageForAsset(*photo, w, h, ImageManager::suggestedContentModeForSize(w, h));
        if (pixels && *pixels) tile->setImage(PhotosUIImages::imageFromPixelBuffer(**pixels));
    }
    return tile;
}

std::shared_ptr<FNStackContainerView> FNController::stackContainerViewForStackController(StackController&) {
    return stackContainerView();
}

std::string FNController::defaultItemForStackController(StackController&) {
    return highlightedTile_ ? highlightedTile_->uuid() : std::string();
}

std::shared_ptr<View> FNController::defaultViewForStackController(StackController&) {
    if (defaultStackView_) return defaultStackView_;
    auto container = stackContainerView();
    if (!container || !highlightedTile_) return nullptr;
    Rect frame = container->stackBounds();
    if (auto page = visibleTileController(); page && page->isViewLoaded() && page->imageView()->window())
        frame = page->imageView()->convertRect(page->imageView()->bounds(), container.get());
    defaultStackView_ = makeStackTile(highlightedTile_->uuid(), frame);
    defaultStackView_->setTag(kDefaultStackViewTag);
    container->addSubview(defaultStackView_);
    return defaultStackView_;
}

std::shared_ptr<View> FNController::stackControllerViewForItem(StackController&, const std::string& item) {
    auto container = stackContainerView();
    return makeStackTile(item, container ? container->stackBounds() : Rect());
}

void FNController::stackControllerWillStartAnimatingViews(StackController&) {
    // The toolkit neither rasterizes nor turns windows while prints move; nothing to hold.
}

void FNController::stackControllerDidStopAnimatingViews(StackController&) {}

void FNController::stackControllerDidStopStackingViews(StackController&) {
    if (auto block = std::exchange(didStopStackingBlock_, nullptr)) block();
}

void FNController::pushEditMode() {
    pauseSelectionMode();
    if (highlightedTile_) highlightedTile_->setIcon(std::nullopt, 0, {});
    if (stackContainerView())
        didStopStackingBlock_ = nullptr;
    else
        initializeStackRootView();
    if (auto page = visibleTileController()) {
        std::weak_ptr<FNController> weak = self();
        page->setDidEndZoomingBlock([weak] {
            auto s = weak.lock();
            if (!s) return;
            if (auto container = s->stackContainerView()) container->setHidden(false);
            if (s->pageController_) s->pageController_->view()->setHidden(true);
        });
        page->zoomToFit();
    }
    currentMode_ = kSelectionMode;
    startSelectionMode(true);
}

void FNController::popEditMode() {
    if (pageController_) pageController_->view()->setHidden(false);
    stopEditMode(true);
    currentMode_ = kSelectionMode;
    if (highlightedTile_) highlightedTile_->setReviewed(true);
    resumeSelectionMode();
}

void FNController::configureShareHeader(ActivityViewController& sheet, const std::shared_ptr<const PhotoAsset>& photo) {
    // The header describes the first photo; the sheet asks for it when it loads.
    auto provider = std::make_shared<FNVistrelActivityItemProvider>(photo);
    sheet.setHeaderSource([provider] {
        return std::optional(FNVistrelActivityItemProvider::headerFromMetadata(provider->activityViewControllerLinkMetadata()));
    });
}
