// Sits between the camera and the effects view: feeds every preview frame to
// the view on the main queue, takes stills with a flash and hands them to the
// still processor, switches between front and back camera, and reports mode
// changes, the first preview frame, capture ability and the session's running
// state to its delegate (the main controller).
//
//   auto effects = FNEffectsController::make();
//   effects->setDelegate(mainController);
//   effects->start();                     // the capture session
//   effects->takePicture(shutterEnabled);
//
// Main thread, except the camera callbacks, which arrive on the camera's
// queues and move to the main queue.
#pragma once

#include "FNEffectsView.h"
#include "FNStillProcessor.h"

#include "Media/CaptureController.h"
#include "Media/MotionController.h"

#include "Foundation/Observable.h"
#include "UI/ViewController.h"

#include <functional>
#include <memory>

class FNEffectsController;

// Every method is optional (the defaults do nothing).
class FNEffectsControllerDelegate {
public:
    virtual ~FNEffectsControllerDelegate() = default;
    virtual void effectsControllerWillChangeMode(FNEffectsController&) {}
    virtual void effectsControllerDidChangeMode(FNEffectsController&) {}
    virtual void effectsControllerDidStartPreview(FNEffectsController&) {}
    virtual void effectsControllerDidChangeCaptureAbility(bool) {}
    virtual void effectsControllerCaptureSessionDidStartRunning() {}
    virtual void effectsControllerCaptureSessionDidStopRunning() {}
};

class FNEffectsController : public vorn::CapturePreviewSampleBufferDelegate,
                            public vorn::CaptureControllerRunningDelegate,
                            public vorn::CaptureControllerConfigurationDelegate,
                            public vorn::StillImageRequestDelegate,
                            public FNEffectsViewDelegate,
                            public vorn::ui::ViewController {
public:
    static constexpr double kFlashDuration = 0.8;

    // Registers "Camera Device" = 1 and "Current Effect Mode" = 1 in the standard defaults.
    static void initializeClass();
    static std::shared_ptr<FNEffectsController> make();
    FNEffectsController();
    ~FNEffectsController() override;

    void start();
    void stop();
    void startRendering() { shouldRender_ = true; }
    void stopRendering() { shouldRender_ = false; }
    void takePicture(bool senderEnabled);
    void toggleEffectsMode();
    void toggleCamera();
    void resetEffects();
    bool canTakePhoto() const;
    bool isPreviewing() const { return isPreviewing_; }
    bool isSwitchingCamera() const { return *isSwitchingCamera_; }
    vorn::Observable<bool>& isSwitchingCameraProperty() { return isSwitchingCamera_; }
    bool shouldRender() const { return shouldRender_; }

    void setDelegate(std::weak_ptr<FNEffectsControllerDelegate> delegate);
    // Loads the controller's view first.
    const std::shared_ptr<FNEffectsView>& effectsView();
    const std::shared_ptr<vorn::CaptureController>& cameraController() const { return cameraController_; }
    const std::shared_ptr<vorn::MotionController>& motionController() const { return motionController_; }
    const vorn::CaptureGraphConfiguration& currentGraphConfiguration() const { return currentGraphConfiguration_; }
    int currentImagesInflight() const { return stillProcessor_->currentImagesInflight(); }

    // The white view of the last shutter press while it fades (for drawing and tests).
    const std::shared_ptr<vorn::ui::View>& flashView() const { return flashView_; }

    // View life cycle, called by the main controller when capture mode starts or stops, and by the toolkit.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillTransitionToSize(vorn::ui::Size size) override;
    // The rotation that keeps the preview fixed to the device (radians) for a status-bar orientation.
    static double correctionAngleForOrientation(int statusBarOrientation);

    // Camera callbacks.
    void effectsPreviewVideoDataOutputDidOutputSampleBuffer(const std::shared_ptr<vorn::SampleBuffer>& buffer) override;
    void effectsPreviewVideoDataOutputDidDropSampleBuffer(const std::shared_ptr<vorn::SampleBuffer>& buffer) override;
    void stillImageRequest(const std::shared_ptr<vorn::StillImageRequest>& request,
                           const std::shared_ptr<vorn::StillImageResult>& result) override;
    void captureControllerDidStartRunning(vorn::CaptureController& controller) override;
    void captureControllerDidStopRunning(vorn::CaptureController& controller) override;
    void captureController(vorn::CaptureController& controller, const vorn::CaptureGraphConfiguration& configuration,
                           const vorn::CaptureGraphConfiguration& desiredConfiguration, int requestID) override;

    // Effects view delegate.
    void effectsView(FNEffectsView& view, int fromMode, int toMode) override;
    void effectsViewDidChangeMode(FNEffectsView& view) override;

private:
    void setUp();
    void renderPreview(const std::shared_ptr<vorn::SampleBuffer>& buffer);
    void applyOrientation(double duration);
    std::shared_ptr<FNEffectsController> self();

    std::shared_ptr<FNEffectsView> effectsView_;
    std::shared_ptr<vorn::CaptureController> cameraController_;
    std::weak_ptr<FNEffectsControllerDelegate> delegate_;
    std::shared_ptr<FNStillProcessor> stillProcessor_;
    bool isPreviewing_ = false;
    bool shouldRender_ = false;
    bool goingToFullScreenMode_ = false;
    vorn::Observable<bool> isSwitchingCamera_{false};
    std::shared_ptr<vorn::MotionController> motionController_;
    vorn::CaptureGraphConfiguration currentGraphConfiguration_;
    std::shared_ptr<vorn::ui::View> flashView_;
    double correctionAngle_ = 0;
    int nextRequestID_ = 1;
};
