// The main controller of the camera: the window's root, the application's
// delegate and the owner of everything on screen (effects controller, curtain,
// glass shelf with the photo shelf and the bottom bar, the paged viewer, the
// stack view). It switches between its four modes (0 none, 1 capture, 2
// selection, 3 edit) with their toolbars, opens the curtain on the first
// preview frame, pauses the photo stream while in front, and resets the
// effects after more than 480 s away. Its photo half keeps one shelf tile per
// saved photo (following the library's changes), the highlight shared with
// the paged viewer, the edit-mode selection shown as a stack, and copy,
// share and delete.
//
//   auto controller = FNController::make();
//   window->setRootViewController(controller);
//   controller->applicationDidFinishLaunching();   // the launch; the session starts on first appearance
//
// Main thread only.
#pragma once

#include "FNContainerView.h"
#include "FNCurtainView.h"
#include "FNDragSelectionHandler.h"
#include "FNShelfTile.h"
#include "StackController.h"
#include "FNEffectsController.h"
#include "FNNamedBlocks.h"

#include "Photos/FetchResult.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/PhotoStreamConnection.h"

#include "Foundation/NotificationCenter.h"

#include "UI/AlertController.h"
#include "UI/Label.h"
#include "UI/PageViewController.h"
#include "UI/ScrollView.h"
#include "UI/ViewController.h"

#include <memory>
#include <optional>
#include <set>

class FNBottomBar;
class FNTileController;
namespace vorn {
class ActivityViewController;
class CameraFilterButton;
class CameraShutterButton;
class CameraFlipButton;
class KeepAliveController;
}  // namespace vorn

class FNController : public vorn::ui::ViewController,
                     public FNEffectsControllerDelegate,
                     public FNContainerViewDelegate,
                     public vorn::ui::ScrollViewDelegate,
                     public vorn::PhotoLibraryChangeObserver,
                     public vorn::ui::PageViewControllerDataSource,
                     public vorn::ui::PageViewControllerDelegate,
                     public FNDragSelectionController,
                     public StackDataSource,
                     public StackDelegate {
public:
    static constexpr int kNoMode = 0, kCaptureMode = 1, kSelectionMode = 2, kEditMode = 3;
    static constexpr double kShelfFadeDuration = 0.25;
    static constexpr double kTileSlideDuration = 0.76;
    static constexpr double kTileRemoveDuration = 0.25;
    static constexpr double kAutoscrollInterval = 0.03, kAutoscrollStrip = 40;
    static constexpr double kPopupMenuLifetime = 5;
    static constexpr int kStackContainerTag = 1, kDefaultStackViewTag = 3;

    static std::shared_ptr<FNController> make();
    FNController();
    ~FNController() override;

    // Application delegate.
    void applicationDidFinishLaunching();
    void applicationWillEnterForeground();
    void applicationDidEnterBackground();

    int currentMode() const { return currentMode_; }
    void setCurrentMode(int mode, bool animated = false);

    // Toolbar actions (senders: whether the pressed control is enabled).
    void takePicture(bool senderEnabled);
    void toggleEffectsMode();
    void toggleCamera();

    void hideShelf(bool animated);
    void showShelf(bool animated);
    bool isShelfVisible() const;
    void toggleShelf(bool animated = true);
    void prepareForDefaultImageSnapshot();

    // Window rotation hooks.
    std::shared_ptr<vorn::ui::View> rotatingContentViewForWindow() const { return contentView_; }
    int getRotationContentSettings() const;
    bool shouldAutorotate() const override;
    bool canBecomeFirstResponder() const { return true; }

    // Named blocks.
    void addBlockNamed(const std::string& name, FNNamedBlocks::Block block) { actionBlocks_.addBlockNamed(name, std::move(block)); }
    void removeBlockNamed(const std::string& name) { actionBlocks_.removeBlockNamed(name); }
    void performBlockNamed(const std::string& name, bool removeFromMap) { actionBlocks_.performBlockNamed(name, removeFromMap); }

    // For the performance tests and the shelf.
    const std::shared_ptr<FNEffectsController>& effectsController() const { return effectsController_; }
    const std::shared_ptr<vorn::ui::ScrollView>& photoShelf() const { return photoShelf_; }
    std::size_t shelfAssetCount() const;
    void selectFirstShelfAsset();

    // The shelf's tiles, in fetch order, and the highlight.
    const std::vector<std::shared_ptr<FNShelfTile>>& tiles() const override { return tiles_; }
    std::vector<std::shared_ptr<FNShelfTile>> selectedTiles() const override;
    const std::shared_ptr<FNShelfTile>& highlightedTile() const { return highlightedTile_; }
    void setHighlightedTile(const std::shared_ptr<FNShelfTile>& tile);
    const std::optional<vorn::FetchResult>& assetsFetchResult() const { return assetsFetchResult_; }

    // Touches on a tile (its control events).
    void beginTouchTile(FNShelfTile& tile);
    void dragInOrOut(FNShelfTile& tile);
    void endTouchTile(FNShelfTile& tile);
    void cancelTouchTile(FNShelfTile& tile);

    // Edit-mode selection.
    void selectTile(FNShelfTile& tile) override;
    void deselectTile(FNShelfTile& tile) override;
    void deselectAllTiles();

    // Shelf scrolling.
    bool scrollTileToVisible(const FNShelfTile* tile, bool animated);
    void autoscrollGesture(vorn::ui::GestureRecognizer& gesture) override;
    void autoscrollAtLocation(vorn::ui::Point locationInShelf);
    void stopAutoscrolling() override;
    bool isAutoscrolling() const { return bool(autoscrollTimer_); }
    std::shared_ptr<FNShelfTile> tileAtLocation(vorn::ui::Point locationInShelf) const;
    void setDragSelectionHandler(std::shared_ptr<FNDragSelectionHandler> handler) { dragSelectionHandler_ = std::move(handler); }

    // The paged viewer (selection mode).
    std::shared_ptr<vorn::ui::ViewController> viewControllerLeftOf(vorn::ui::PageViewController&, vorn::ui::ViewController* page) override;
    std::shared_ptr<vorn::ui::ViewController> viewControllerRightOf(vorn::ui::PageViewController&, vorn::ui::ViewController* page) override;
    void pageControllerWillBeginPaging(vorn::ui::PageViewController&) override;
    void pageControllerDidEndPaging(vorn::ui::PageViewController&) override;
    std::shared_ptr<FNTileController> visibleTileController() const;
    std::shared_ptr<FNTileController> viewControllerAtIndex(long index) const;  // none outside the photos
    void toggleZoom(const vorn::ui::GestureRecognizer* sender);
    void tileWillZoom(const void* page);  // "FNTileWillBeginZoomingNotification"

    // Menu and commands (sender: the view a popover points at, or none).
    void displayPopupMenu(vorn::ui::GestureRecognizer& gesture);
    void displayPopupMenuAt(vorn::ui::View& view, vorn::ui::Point centroid);
    void dismissPopupMenu();
    void copy();
    void deleteCurrentlySelectedPhotos(const std::shared_ptr<vorn::ui::View>& sender);
    void shareCurrentlySelectedPhotos(const std::shared_ptr<vorn::ui::View>& sender);
    void deleteSelectedItems(const std::shared_ptr<vorn::ui::View>& sender);
    void confirmDeleteTile(const std::shared_ptr<FNShelfTile>& tile);
    // The delete sheet's title for photos in `albums` albums (empty: none).
    static std::string deleteTitle(std::size_t albums, std::size_t photos, const std::string& itemKindSuffix);
    const std::shared_ptr<vorn::ui::AlertController>& deleteSheet() const { return alert_; }
    const std::shared_ptr<vorn::ActivityViewController>& sharingPopover() const { return sharingPopover_; }
    const std::vector<std::string>& photosToDelete() const { return cachedUUIDs_; }
    bool dismissPopovers();
    // Stacking over the paged viewer (nothing in the application sends these).
    void pushEditMode();
    void popEditMode();
    const std::shared_ptr<StackController>& stackController() const { return stackController_; }
    std::shared_ptr<FNStackContainerView> stackContainerView() const;
    std::vector<std::string> selectedStackItems() const;

    // StackDataSource and StackDelegate.
    std::shared_ptr<FNStackContainerView> stackContainerViewForStackController(StackController&) override;
    std::string defaultItemForStackController(StackController&) override;
    std::shared_ptr<vorn::ui::View> defaultViewForStackController(StackController&) override;
    std::shared_ptr<vorn::ui::View> stackControllerViewForItem(StackController&, const std::string& item) override;
    bool stackControllerIsDataLoadedForItem(StackController&, const std::string&, vorn::ui::View*) override { return true; }
    void stackControllerLoadDataForItem(StackController&, const std::string&, vorn::ui::View*) override {}
    void stackControllerWillStartAnimatingViews(StackController&) override;
    void stackControllerDidStopAnimatingViews(StackController&) override;
    void stackControllerDidStopStackingViews(StackController&) override;
    void popoverControllerDidDismissPopover(vorn::ActivityViewController& popover);

    // What is on screen (tests and snapshots).
    const std::shared_ptr<FNCurtainView>& curtain() const { return curtain_; }
    const std::shared_ptr<FNContainerView>& contentView() const { return contentView_; }
    const std::shared_ptr<FNContainerView>& glassShelf() const { return glassShelf_; }
    const std::shared_ptr<FNBottomBar>& bottomBar() const { return bottomBar_; }
    const std::shared_ptr<vorn::ui::Label>& selectionLabel() const { return selectionLabel_; }
    const std::shared_ptr<vorn::ui::PageViewController>& pageController() const { return pageController_; }
    bool isPortraitLayout() const { return isPortraitLayout_; }
    bool enableAnimations() const { return enableAnimations_; }
    bool ignoresDidStopSession() const { return ignoreDidStopSession_; }
    bool holdsPhotoStreamPause() const { return bool(photoStreamToken_); }
    const std::vector<std::shared_ptr<vorn::ui::BarButtonItem>>& toolbarItemsForControllerMode(int mode);
    std::shared_ptr<vorn::ui::BarButtonItem> editItem();
    std::set<std::size_t> selectedItems;
    void enterEditMode() { setCurrentMode(kEditMode, true); }

    // Toolkit callbacks.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillTransitionToSize(vorn::ui::Size size) override;
    void layoutContentView(FNContainerView& view) override;
    void photoLibraryDidChange(const vorn::PhotoLibraryChange& change) override;
    void scrollViewWillBeginDragging(vorn::ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(vorn::ui::ScrollView& scrollView) override;
    void loadView() override;
    bool canPerformEditAction(vorn::ui::EditAction action) const;

    // Effects controller delegate.
    void effectsControllerWillChangeMode(FNEffectsController& controller) override;
    void effectsControllerDidChangeMode(FNEffectsController& controller) override;
    void effectsControllerDidStartPreview(FNEffectsController& controller) override;
    void effectsControllerDidChangeCaptureAbility(bool) override {}
    void effectsControllerCaptureSessionDidStartRunning() override;
    void effectsControllerCaptureSessionDidStopRunning() override;

private:
    std::shared_ptr<FNController> self();
    vorn::Date currentDate() const;
    void enterForeground(bool launching);
    bool shouldResetEffects() const;
    void updateLastActiveDate();
    void setPortraitLayout(bool portrait);
    void setUpCurtainAnimation(bool open);
    void performCurtainAnimation(bool open);
    void startCaptureMode(bool animated);
    void stopCaptureMode(bool animated);
    void startSelectionMode(bool animated);
    void resumeSelectionMode();
    void pauseSelectionMode();
    void stopSelectionMode(bool animated);
    void startEditMode(bool animated);
    void stopEditMode(bool animated);
    void setToolbarItemsEnabled(bool enabled);
    void updateSelectionLabel();
    void leaveToCaptureMode();
    void handleLibraryChange(const vorn::PhotoLibraryChange& change);
    void reloadTiles();
    std::vector<std::shared_ptr<FNShelfTile>> addTilesForPhotos(const std::vector<std::shared_ptr<const vorn::PhotoAsset>>& photos, bool animated);
    void removeTilesAtIndices(const std::vector<std::size_t>& indices, bool animated);
    void reloadTilesAtIndices(const std::vector<std::size_t>& indices);
    void updateShelfContentLayout();
    void updateHighlightedTile();
    void updateVisiblePhoto();
    std::optional<std::size_t> indexOfTile(const FNShelfTile* tile) const;
    std::shared_ptr<FNShelfTile> tileWithUUID(const std::string& uuid) const;
    double tileSide() const { return FNShelfTile::tileSide(isPortraitLayout_); }
    void displaySelectedStack(bool animated);
    void stopEditStack(bool animated);
    void redisplayStackAfterRemoval(bool highlightRemoved, bool animated);
    void initializeStackRootView();
    void updateStackContainerInsets();
    std::shared_ptr<vorn::ui::View> makeStackTile(const std::string& uuid, const vorn::ui::Rect& frame) const;
    void configureShareHeader(vorn::ActivityViewController& sheet, const std::shared_ptr<const vorn::PhotoAsset>& photo);
    void confirmDeleteItems(const std::set<std::size_t>& indexes, const std::shared_ptr<vorn::ui::View>& anchor);
    std::vector<std::shared_ptr<const vorn::PhotoAsset>> photosAtIndexes(const std::set<std::size_t>& indexes) const;
    void setupAssets();
    void effectsViewAppearance(bool appearing, bool animated);

    int currentMode_ = kNoMode;
    std::optional<vorn::FetchResult> assetsFetchResult_;
    std::shared_ptr<FNEffectsController> effectsController_;
    std::shared_ptr<vorn::ui::PageViewController> pageController_;
    std::shared_ptr<FNContainerView> contentView_;
    std::shared_ptr<FNContainerView> glassShelf_;
    std::shared_ptr<vorn::ui::View> shelfBackground_;
    std::shared_ptr<vorn::ui::ScrollView> photoShelf_;
    std::shared_ptr<FNBottomBar> bottomBar_;
    std::shared_ptr<FNCurtainView> curtain_;
    vorn::PhotoStreamPauseToken photoStreamToken_;
    FNNamedBlocks actionBlocks_;
    std::function<void()> didStopStackingBlock_;
    bool enableAnimations_ = false;
    bool isPortraitLayout_ = false;
    bool ignoreDidStopSession_ = false;
    std::shared_ptr<vorn::KeepAliveController> keepAliveController_;
    std::vector<std::shared_ptr<vorn::ui::BarButtonItem>> itemLists_[3];
    std::shared_ptr<vorn::ui::BarButtonItem> editItem_;
    std::shared_ptr<vorn::CameraFilterButton> filterButton_;
    std::shared_ptr<vorn::CameraShutterButton> shutterButton_;
    std::shared_ptr<vorn::CameraFlipButton> flipButton_;
    std::shared_ptr<vorn::ui::Label> selectionLabel_;
    std::vector<std::shared_ptr<FNShelfTile>> tiles_;
    std::shared_ptr<FNShelfTile> highlightedTile_, previousHighlightedTile_;
    std::vector<std::string> cachedUUIDs_;  // what the open delete sheet deletes
    std::shared_ptr<FNDragSelectionHandler> dragSelectionHandler_;
    vorn::ui::Point autoscrollPosition_;
    vorn::TimerHandle autoscrollTimer_;
    std::shared_ptr<vorn::ui::AlertController> alert_;
    std::shared_ptr<vorn::ActivityViewController> sharingPopover_;
    std::shared_ptr<vorn::ui::View> defaultStackView_;
    std::shared_ptr<StackController> stackController_;
    std::shared_ptr<FNStackContainerView> stackContainer_;
    std::function<void()> didEndScrollingBlock_;
    vorn::TimerHandle menuDismissal_;
    std::uint64_t tileRemovalGeneration_ = 0;
    vorn::ObservationToken switchingObservation_;
    vorn::NotificationCenter::ObserverToken zoomObserver_;
    vorn::Date launchDate_;
    double launchClock_ = 0;
    bool observingDeactivation_ = false;
};
