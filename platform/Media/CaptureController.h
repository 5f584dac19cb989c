// The camera framework's capture controller: one GStreamer pipeline for the
// camera in use, `SOURCE ! videoconvert ! appsink` in BGRA, with preview
// frames, stills, camera switches and running-state reports.
//
//   auto capture = CaptureController::make({"com.quorvin.Flashnook", 1}, motion);
//   capture->setPreviewSampleBufferDelegate(weakSelf);
//   capture->setRunningDelegate(weakSelf);
//   capture->startRunning();
//   capture->captureStillImage(request);   // the result reaches request->delegate
//
// Threads: preview frames leave GStreamer's streaming thread through a
// hand-off of two: at most two sample buffers are out with the application at
// once; a frame that finds both taken is reported as dropped. Frames and drop
// notices arrive on the preview queue, still results on the still queue,
// running and configuration callbacks on the main queue. Start, stop and
// switches run in order on the session queue; none of them blocks the caller.
// A source that fails (missing or corrupt file, vanished device) is logged with
// the source and the session stops. A still is refused while the session is
// stopped or while five of its results are still held.
#pragma once

#include "Media/CaptureConfiguration.h"
#include "Media/CaptureDevice.h"
#include "Media/SampleBuffer.h"
#include "Media/StillImageRequest.h"

#include <memory>
#include <optional>

namespace vorn {

class CaptureController;
class MotionController;

class CapturePreviewSampleBufferDelegate {
public:
    virtual ~CapturePreviewSampleBufferDelegate() = default;
    virtual void effectsPreviewVideoDataOutputDidOutputSampleBuffer(const std::shared_ptr<SampleBuffer>& buffer) = 0;
    // The notice carries no image.
    virtual void effectsPreviewVideoDataOutputDidDropSampleBuffer(const std::shared_ptr<SampleBuffer>& buffer) = 0;
};

class CaptureControllerRunningDelegate {
public:
    virtual ~CaptureControllerRunningDelegate() = default;
    virtual void captureControllerDidStartRunning(CaptureController& controller) = 0;
    virtual void captureControllerDidStopRunning(CaptureController& controller) = 0;
};

class CaptureControllerConfigurationDelegate {
public:
    virtual ~CaptureControllerConfigurationDelegate() = default;
    virtual void captureController(CaptureController& controller, const CaptureGraphConfiguration& configuration,
                                   const CaptureGraphConfiguration& desiredConfiguration, int requestID) = 0;
};

class CaptureController : public std::enable_shared_from_this<CaptureController> {
public:
    static constexpr int kMaximumHeldStillResults = 5;
    static constexpr int kPreviewHandOffSlots = 2;

    static std::shared_ptr<CaptureController> make(CaptureConfiguration configuration,
                                                   std::shared_ptr<MotionController> motionController);
    ~CaptureController();

    void setPreviewSampleBufferDelegate(std::weak_ptr<CapturePreviewSampleBufferDelegate> delegate);
    void setConfigurationDelegate(std::weak_ptr<CaptureControllerConfigurationDelegate> delegate);
    void setRunningDelegate(std::weak_ptr<CaptureControllerRunningDelegate> delegate);
    // Receives still results whose request has no delegate of its own.
    void setCaptureService(std::weak_ptr<StillImageRequestDelegate> service);

    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // An error when the still is refused; the result comes later otherwise.
    std::optional<Error> captureStillImage(const std::shared_ptr<StillImageRequest>& request);
    // The session runs and fewer than five still results are held.
    bool isCaptureAvailable() const;
    int heldStillResultCount() const;

    void changeToGraphConfiguration(CaptureGraphConfiguration desired, double minimumExecutionTime, int requestID);
    CaptureGraphConfiguration currentGraphConfiguration() const;
    const std::shared_ptr<MotionController>& motionController() const { return motionController_; }

    // Stops the session and forgets every delegate; the controller does nothing afterwards.
    void invalidate();
    // The appsink's new-sample path: consumes one reference to a GstSample, hands
    // it out (or reports it dropped when it does not match its caps).
    void handleSample(void* gstSample);
    // Tests: waits until the session, still and preview queues ran what was queued.
    void drain();

    struct Core;
    CaptureController(std::shared_ptr<Core> core, std::shared_ptr<MotionController> motionController);  // use make()

private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<MotionController> motionController_;
};

}  // namespace vorn
