#include "FNEffectsController.h"

#include "FNLog.h"

#include "Media/CaptureDevice.h"
#include "Photos/AssetsSaver.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/UserDefaults.h"
#include "UI/Animation.h"
#include "UI/Application.h"
#include "UI/Screen.h"
#include "UI/Window.h"

#include <numbers>


using namespace vorn;

namespace {
constexpr const char* kApplicationIdentifier = "com.quorvin.Flashnook";
}

void FNEffectsController::initializeClass() {
    // Registering again is harmless, and follows a standard store that was replaced.
    if (auto defaults = UserDefaults::standardUserDefaults())
        defaults->registerDefaults({{"Camera Device", Value(1)}, {"Current Effect Mode", Value(1)}});
}

std::shared_ptr<FNEffectsController> FNEffectsController::make() {
    auto controller = std::make_shared<FNEffectsController>();
    controller->setUp();
    return controller;
}

FNEffectsController::FNEffectsController() { initializeClass(); }

void FNEffectsController::setUp() {
    motionController_ = MotionController::make();
    CaptureConfiguration configuration{kApplicationIdentifier, 1};
    cameraController_ = CaptureController::make(configuration, motionController_);
    currentGraphConfiguration_ = configuration.graphConfiguration();
    auto self = this->self();
    cameraController_->setPreviewSampleBufferDelegate(std::static_pointer_cast<CapturePreviewSampleBufferDelegate>(self));
    cameraController_->setConfigurationDelegate(std::static_pointer_cast<CaptureControllerConfigurationDelegate>(self));
    cameraController_->setCaptureService(std::static_pointer_cast<StillImageRequestDelegate>(self));
    cameraController_->setRunningDelegate(std::static_pointer_cast<CaptureControllerRunningDelegate>(self));

    int mode = 1;
    std::optional<std::string> effect;
    if (auto defaults = UserDefaults::standardUserDefaults()) {
        (void)defaults->synchronize();
        mode = int(defaults->integerForKey("Current Effect Mode"));
        effect = defaults->stringForKey("Current Effect");
    }
    effectsView_ = FNEffectsView::make(ui::Screen::main().bounds(), mode == 1 ? std::nullopt : effect ? effect : std::optional<std::string>(FNEffectsView::kDefaultEffect));
    effectsView_->setDelegate(std::static_pointer_cast<FNEffectsViewDelegate>(self));
    effectsView_->setMirrorFilterRendering(CaptureDevice::positionForDeviceNumber(currentGraphConfiguration_.device) ==
                                           CaptureDevicePosition::Front);
    std::weak_ptr<CaptureController> camera = cameraController_;
    std::weak_ptr<FNEffectsController> weak = self;
    stillProcessor_ = std::make_shared<FNStillProcessor>(
        effectsView_, AssetsSaver::sharedAssetsSaver(),
        [camera] {
            auto c = camera.lock();
            return c && c->isCaptureAvailable();
        },
        [weak](bool canCapture) {
            if (auto self = weak.lock())
                if (auto delegate = self->delegate_.lock()) delegate->effectsControllerDidChangeCaptureAbility(canCapture);
        });
    shouldRender_ = true;
}

FNEffectsController::~FNEffectsController() {
    if (effectsView_) effectsView_->setDelegate({});
    if (cameraController_) cameraController_->invalidate();
}

std::shared_ptr<FNEffectsController> FNEffectsController::self() {
    return std::static_pointer_cast<FNEffectsController>(shared_from_this());
}

void FNEffectsController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::black());
    effectsView_->setFrame(view()->bounds());
    effectsView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    view()->addSubview(effectsView_);
}

const std::shared_ptr<FNEffectsView>& FNEffectsController::effectsView() {
    (void)view();
    return effectsView_;
}

void FNEffectsController::start() { cameraController_->startRunning(); }
void FNEffectsController::stop() { cameraController_->stopRunning(); }

void FNEffectsController::setDelegate(std::weak_ptr<FNEffectsControllerDelegate> delegate) { delegate_ = std::move(delegate); }

bool FNEffectsController::canTakePhoto() const {
    return goingToFullScreenMode_ || effectsView_->mode() == FNEffectsView::kSingleEffectMode;
}

void FNEffectsController::toggleEffectsMode() { effectsView_->toggleEffectsMode(); }

void FNEffectsController::takePicture(bool senderEnabled) {
    if (!senderEnabled) return;
    // The flash: a white view over everything in the window, fading at once.
    if (auto* window = effectsView()->window()) {
        auto flash = std::make_shared<ui::View>(ui::Screen::main().bounds());
        flash->setBackgroundColor(ui::Color::whiteColor());
        flash->setUserInteractionEnabled(false);
        window->addSubview(flash);
        flashView_ = flash;
        std::weak_ptr<ui::View> weakFlash = flash;
        std::weak_ptr<FNEffectsController> weakSelf = self();
        ui::Animator::animate(kFlashDuration, [flash] { flash->setAlpha(0); },
                              [weakFlash, weakSelf](bool) {
                                  auto done = weakFlash.lock();
                                  if (done) done->removeFromSuperview();
                                  if (auto s = weakSelf.lock(); s && s->flashView_ == done) s->flashView_.reset();
                              },
                              0, ui::AnimationAllowUserInteraction | ui::AnimationBeginFromCurrentState);
    }
    auto request = FNStillProcessor::makeRequest(std::static_pointer_cast<StillImageRequestDelegate>(self()),
                                                 *motionController_, currentGraphConfiguration_);
    if (auto error = cameraController_->captureStillImage(request))
        fnLog().error("Error while attempting to capture a still image: %@", error->localizedDescription());
}

void FNEffectsController::stillImageRequest(const std::shared_ptr<StillImageRequest>& request,
                                            const std::shared_ptr<StillImageResult>& result) {
    stillProcessor_->stillImageRequest(request, result);
}

void FNEffectsController::effectsPreviewVideoDataOutputDidOutputSampleBuffer(const std::shared_ptr<SampleBuffer>& buffer) {
    // The buffer stays held (and its hand-off slot taken) until the main queue is done with it.
    DispatchQueue::main().async([weak = std::weak_ptr<FNEffectsController>(self()), buffer] {
        if (auto self = weak.lock()) self->renderPreview(buffer);
    });
}

void FNEffectsController::renderPreview(const std::shared_ptr<SampleBuffer>& buffer) {
    if (ui::Application::hasShared() && ui::Application::shared().applicationState() == ui::ApplicationState::Background)
        return;
    if (shouldRender_ || effectsView_->mode() == FNEffectsView::kGridMode) effectsView_->renderViewWithInputBuffer(*buffer);
    if (!isPreviewing_) {
        isPreviewing_ = true;
        if (auto delegate = delegate_.lock()) delegate->effectsControllerDidStartPreview(*this);
    }
}

void FNEffectsController::effectsPreviewVideoDataOutputDidDropSampleBuffer(const std::shared_ptr<SampleBuffer>&) {
    fnLog().debug("effectsPreviewSampleBuffer was dropped");
}

void FNEffectsController::captureControllerDidStartRunning(CaptureController&) {
    if (auto delegate = delegate_.lock()) delegate->effectsControllerCaptureSessionDidStartRunning();
}

void FNEffectsController::captureControllerDidStopRunning(CaptureController&) {
    isPreviewing_ = false;
    if (auto delegate = delegate_.lock()) delegate->effectsControllerCaptureSessionDidStopRunning();
}

void FNEffectsController::toggleCamera() {
    if (*isSwitchingCamera_) return;
    bool front = CaptureDevice::positionForDeviceNumber(currentGraphConfiguration_.device) == CaptureDevicePosition::Front;
    effectsView_->disableUpdate();
    isSwitchingCamera_ = true;
    cameraController_->changeToGraphConfiguration({front ? 0 : 1}, 0, nextRequestID_++);
}

void FNEffectsController::captureController(CaptureController&, const CaptureGraphConfiguration& configuration,
                                            const CaptureGraphConfiguration&, int) {
    if (configuration.device == currentGraphConfiguration_.device) return;
    currentGraphConfiguration_ = configuration;
    bool front = CaptureDevice::positionForDeviceNumber(configuration.device) == CaptureDevicePosition::Front;
    effectsView_->resetQueueDimensions();
    effectsView_->flipAppearance(front);
    effectsView_->setMirrorFilterRendering(front);
    isSwitchingCamera_ = false;
}

void FNEffectsController::effectsView(FNEffectsView&, int, int toMode) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (toMode == FNEffectsView::kSingleEffectMode) goingToFullScreenMode_ = true;
    delegate->effectsControllerWillChangeMode(*this);
}

void FNEffectsController::effectsViewDidChangeMode(FNEffectsView&) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    goingToFullScreenMode_ = false;
    delegate->effectsControllerDidChangeMode(*this);
}

void FNEffectsController::resetEffects() {
    if (effectsView_->mode() != FNEffectsView::kGridMode) effectsView_->toggleEffectsMode();
    effectsView_->resetAllEffects();
}

double FNEffectsController::correctionAngleForOrientation(int statusBarOrientation) {
    switch (statusBarOrientation) {
    case 2: return std::numbers::pi;
    case 3: return -std::numbers::pi / 2;
    case 4: return std::numbers::pi / 2;
    default: return 0;
    }
}

void FNEffectsController::applyOrientation(double duration) {
    int orientation = ui::Application::hasShared() ? int(ui::Application::shared().interfaceOrientation()) : 1;
    // The toolkit has no view transforms: the angle is kept, the frame follows the bounds.
    correctionAngle_ = correctionAngleForOrientation(orientation);
    if (isViewLoaded()) effectsView_->setFrame(view()->bounds());
    effectsView_->setOrientation(orientation, duration);
}

void FNEffectsController::viewWillAppear(bool) {
    isSwitchingCamera_ = false;
    applyOrientation(0);
}

void FNEffectsController::viewDidAppear(bool) { effectsView_->becomeFirstResponder(); }

void FNEffectsController::viewWillTransitionToSize(ui::Size size) {
    ViewController::viewWillTransitionToSize(size);
    applyOrientation(0.3);
}
