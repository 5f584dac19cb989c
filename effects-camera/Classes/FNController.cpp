#include "FNController.h"

#include "FNBottomBar.h"
#include "FNLastActiveDate.h"
#include "FNLog.h"
#include "FNResources.h"
#include "FNSelectionLabel.h"
#include "FNToolbarLayout.h"

#include "Media/Controls/CameraButtons.h"
#include "Media/KeepAliveController.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/LocalizedStrings.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/Button.h"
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

bool statusBarSaysPortrait() {
    auto o = Application::shared().interfaceOrientation();
    return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown;
}

}  // namespace

std::shared_ptr<FNController> FNController::make() {
    auto controller = std::make_shared<FNController>();
    controller->setupAssets();
    return controller;
}

FNController::FNController() : launchDate_(Date::now()), launchClock_(RunLoop::main().now()) {}

FNController::~FNController() {
    actionBlocks_.clear();
    didStopStackingBlock_ = {};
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
        auto self = weak.lock();
        if (!self || !self->assetsFetchResult_) return;
        // The shelf's tiles come with the shelf; here the fetch result follows the library.
        if (auto details = change.changeDetailsForFetchResult(*self->assetsFetchResult_))
            self->assetsFetchResult_ = details->fetchResultAfterChanges;
    });
}

// --- view ------------------------------------------------------------------

void FNController::viewDidLoad() {
    Rect b = view()->bounds();
    view()->setBackgroundColor(Color::black());
    ignoreDidStopSession_ = true;
    isPortraitLayout_ = statusBarSaysPortrait();

    effectsController_ = FNEffectsController::make();
    effectsController_->setDelegate(std::static_pointer_cast<FNEffectsControllerDelegate>(self()));
    switchingObservation_ = effectsController_->isSwitchingCameraProperty().addObserver(
        this, ObservingOptions::New, [](const auto&) {});  // observed, as the camera screen always did; no action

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
    shelfBackground_->setAlpha(1);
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
    // The paged viewer of single photos comes with the pages; until then a black page.
    pageController_ = std::make_shared<ViewController>();
    auto page = pageController_->view();
    page->setAlpha(0);
    page->setBackgroundColor(Color::black());
    page->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    page->setFrame(contentView_->bounds());
    addChildViewController(pageController_);
    auto& subviews = contentView_->subviews();
    auto at = std::find(subviews.begin(), subviews.end(), glassShelf_);
    contentView_->insertSubview(page, std::size_t(at - subviews.begin()));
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
    auto doubleTap = std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {});  // zooms the visible photo's page
    doubleTap->numberOfTapsRequired = 2;
    auto singleTap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto s = weak.lock()) s->toggleShelf(true);
    });
    singleTap->requireGestureRecognizerToFail(doubleTap);
    auto longPress = std::make_shared<LongPressGestureRecognizer>([](GestureRecognizer&) {});  // the photo menu
    longPress->minimumPressDuration = 0.75;
    page->addGestureRecognizer(singleTap);
    page->addGestureRecognizer(doubleTap);
    page->addGestureRecognizer(longPress);
    bottomBar_->setItems(toolbarItemsForControllerMode(kSelectionMode), true);
    showShelf(true);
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
    auto page = pages->view();
    if (animated && enableAnimations_)
        fadeView(page, 0, kShelfFadeDuration, finish);
    else
        finish();
}

void FNController::startEditMode(bool animated) {
    bottomBar_->setItems(toolbarItemsForControllerMode(kEditMode), animated);
    updateSelectionLabel();
}

void FNController::stopEditMode(bool) {
    dismissPopovers();
    didStopStackingBlock_ = [] {};
    selectedItems.clear();
}

void FNController::leaveToCaptureMode() {
    selectedItems.clear();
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

bool FNController::dismissPopovers() { return false; }  // no popover or alert is shown by this half of the screen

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
        switch (spec.kind) {
        case K::FixedSpace:
            item = std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace, nullptr);
            item->width = spec.width;
            break;
        case K::FlexibleSpace: item = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, nullptr); break;
        case K::Filter: item = std::make_shared<BarButtonItem>(filterButton_); break;
        case K::Shutter: item = std::make_shared<BarButtonItem>(shutterButton_); break;
        case K::Flip: item = std::make_shared<BarButtonItem>(flipButton_); break;
        case K::Share: item = std::make_shared<BarButtonItem>(symbolButton("share", "square.and.arrow.up", "Share")); break;
        case K::Delete: item = std::make_shared<BarButtonItem>(symbolButton("trash", "trash", "Delete")); break;
        case K::SelectionLabel: item = std::make_shared<BarButtonItem>(selectionLabel_); break;
        case K::Cancel:
            item = std::make_shared<BarButtonItem>("Cancel", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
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
        editItem_ = std::make_shared<BarButtonItem>("Edit", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            if (auto s = weak.lock()) s->setCurrentMode(kEditMode, true);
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
    if (controller.canTakePhoto()) showShelf(true);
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
