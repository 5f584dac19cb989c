// The main controller of the camera: the window's root, the application's
// delegate and the owner of everything on screen (effects controller, curtain,
// glass shelf with the photo shelf and the bottom bar). It switches between
// its four modes (0 none, 1 capture, 2 selection, 3 edit) with their toolbars,
// opens the curtain on the first preview frame, pauses the photo stream while
// in front, and resets the effects after more than 480 s away.
//
//   auto controller = FNController::make();
//   window->setRootViewController(controller);
//   controller->applicationDidFinishLaunching();   // the launch; the session starts on first appearance
//
// Main thread only.
#pragma once

#include "FNContainerView.h"
#include "FNCurtainView.h"
#include "FNEffectsController.h"
#include "FNNamedBlocks.h"

#include "Photos/FetchResult.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/PhotoStreamConnection.h"

#include "UI/Label.h"
#include "UI/ScrollView.h"
#include "UI/ViewController.h"

#include <memory>
#include <optional>

class FNBottomBar;
namespace vorn {
class CameraFilterButton;
class CameraShutterButton;
class CameraFlipButton;
class KeepAliveController;
}  // namespace vorn

class FNController : public vorn::ui::ViewController,
                     public FNEffectsControllerDelegate,
                     public FNContainerViewDelegate,
                     public vorn::ui::ScrollViewDelegate,
                     public vorn::PhotoLibraryChangeObserver {
public:
    static constexpr int kNoMode = 0, kCaptureMode = 1, kSelectionMode = 2, kEditMode = 3;
    static constexpr double kShelfFadeDuration = 0.25;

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

    // What is on screen (tests and snapshots).
    const std::shared_ptr<FNCurtainView>& curtain() const { return curtain_; }
    const std::shared_ptr<FNContainerView>& contentView() const { return contentView_; }
    const std::shared_ptr<FNContainerView>& glassShelf() const { return glassShelf_; }
    const std::shared_ptr<FNBottomBar>& bottomBar() const { return bottomBar_; }
    const std::shared_ptr<vorn::ui::Label>& selectionLabel() const { return selectionLabel_; }
    const std::shared_ptr<vorn::ui::ViewController>& pageController() const { return pageController_; }
    bool isPortraitLayout() const { return isPortraitLayout_; }
    bool enableAnimations() const { return enableAnimations_; }
    bool ignoresDidStopSession() const { return ignoreDidStopSession_; }
    bool holdsPhotoStreamPause() const { return bool(photoStreamToken_); }
    const std::vector<std::shared_ptr<vorn::ui::BarButtonItem>>& toolbarItemsForControllerMode(int mode);
    std::shared_ptr<vorn::ui::BarButtonItem> editItem();
    std::vector<std::size_t> selectedItems;

    // Toolkit callbacks.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillTransitionToSize(vorn::ui::Size size) override;
    void layoutContentView(FNContainerView& view) override;
    void photoLibraryDidChange(const vorn::PhotoLibraryChange& change) override;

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
    bool dismissPopovers();
    void leaveToCaptureMode();
    void setupAssets();
    void effectsViewAppearance(bool appearing, bool animated);

    int currentMode_ = kNoMode;
    std::optional<vorn::FetchResult> assetsFetchResult_;
    std::shared_ptr<FNEffectsController> effectsController_;
    std::shared_ptr<vorn::ui::ViewController> pageController_;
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
    vorn::ObservationToken switchingObservation_;
    vorn::Date launchDate_;
    double launchClock_ = 0;
    bool observingDeactivation_ = false;
};
