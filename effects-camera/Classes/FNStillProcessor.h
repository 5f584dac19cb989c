// The still half of the effects controller: builds the still-image request,
// counts stills in flight and takes each result through decode, render,
// metadata, JPEG, thumbnails and save, off the main thread.
//
//   FNStillProcessor processor(renderer, saver, [capture] { return capture->isCaptureAvailable(); },
//                              [](bool canCapture) { ... });   // capture ability, on the main queue
//   capture->captureStillImage(processor.makeRequest(delegate, motion, configuration));
//   processor.stillImageRequest(request, result);             // from the camera's still queue
//
// The in-flight count is atomic: it goes up where the result arrives and down
// on the main queue right after rendering (or when decoding or rendering gives
// nothing). Each still is processed on the global queue; the result, and with
// it the camera's hold on it, lives until its save has been handed over.
#pragma once

#include "Media/CaptureConfiguration.h"
#include "Media/PixelBuffer.h"
#include "Media/StillImageRequest.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vorn {
class AssetsSaver;
class MotionController;
}  // namespace vorn

// Renders a decoded still through the chosen effect; none in grid mode.
class FNStillRenderer {
public:
    virtual ~FNStillRenderer() = default;
    virtual std::shared_ptr<vorn::PixelBuffer> createRenderedPixelBufferWithBuffer(const vorn::PixelBuffer& buffer) = 0;
};

class FNStillProcessor : public std::enable_shared_from_this<FNStillProcessor> {
public:
    static constexpr int kMaximumImagesInflight = 5;
    static constexpr std::int64_t kSavedAssetType = 1;

    using CaptureAvailable = std::function<bool()>;
    using AbilityChanged = std::function<void(bool canCapture)>;

    FNStillProcessor(std::weak_ptr<FNStillRenderer> renderer, std::shared_ptr<vorn::AssetsSaver> saver,
                     CaptureAvailable captureAvailable, AbilityChanged abilityChanged);

    static std::shared_ptr<vorn::StillImageRequest> makeRequest(std::weak_ptr<vorn::StillImageRequestDelegate> delegate,
                                                                const vorn::MotionController& motion,
                                                                const vorn::CaptureGraphConfiguration& configuration);

    // Any thread (the camera's still queue).
    void stillImageRequest(const std::shared_ptr<vorn::StillImageRequest>& request,
                           const std::shared_ptr<vorn::StillImageResult>& result);

    int currentImagesInflight() const { return inflight_.load(); }

private:
    void process(std::shared_ptr<vorn::StillImageRequest> request, std::shared_ptr<vorn::StillImageResult> result);
    void finishRendering();  // count - 1 on the main queue
    void setCurrentImagesInflight(int count);

    std::weak_ptr<FNStillRenderer> renderer_;
    std::shared_ptr<vorn::AssetsSaver> saver_;
    CaptureAvailable captureAvailable_;
    AbilityChanged abilityChanged_;
    std::atomic<int> inflight_{0};
};
