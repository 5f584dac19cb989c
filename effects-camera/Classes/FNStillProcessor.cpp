#include "FNStillProcessor.h"

#include "FNLog.h"

#include "Media/CaptureDevice.h"
#include "Media/JPEGCodec.h"
#include "Media/MotionController.h"
#include "Media/ThumbnailGenerator.h"
#include "Photos/AssetsSaver.h"

#include "Foundation/DispatchQueue.h"

using namespace vorn;

FNStillProcessor::FNStillProcessor(std::weak_ptr<FNStillRenderer> renderer, std::shared_ptr<AssetsSaver> saver,
                                   CaptureAvailable captureAvailable, AbilityChanged abilityChanged)
    : renderer_(std::move(renderer)),
      saver_(std::move(saver)),
      captureAvailable_(std::move(captureAvailable)),
      abilityChanged_(std::move(abilityChanged)) {}

std::shared_ptr<StillImageRequest> FNStillProcessor::makeRequest(std::weak_ptr<StillImageRequestDelegate> delegate,
                                                                 const MotionController& motion,
                                                                 const CaptureGraphConfiguration& configuration) {
    auto request = std::make_shared<StillImageRequest>();
    request->delegate = std::move(delegate);
    request->captureOrientation = motion.captureOrientation();
    request->captureDevice = configuration.device;
    request->captureMode = 0;
    request->photoQualityPrioritization = 0;
    request->automaticDualCameraFusion = false;
    request->squareCrop = false;
    request->highResolutionStill = true;
    request->portraitEffect = false;
    request->madeByThisApplication = true;
    request->flashMode = 0;
    request->hdrMode = 0;
    request->livePhotoMode = 0;
    request->audioForCapture = true;
    request->persistenceOptions = 2;
    request->temporaryPersistenceOptions = 0;
    return request;
}

void FNStillProcessor::setCurrentImagesInflight(int count) {
    if (!abilityChanged_) return;
    bool available = captureAvailable_ ? captureAvailable_() : true;
    abilityChanged_(available && count < kMaximumImagesInflight);
}

void FNStillProcessor::stillImageRequest(const std::shared_ptr<StillImageRequest>& request,
                                         const std::shared_ptr<StillImageResult>& result) {
    if (!request || !result) return;
    int count = ++inflight_;
    DispatchQueue::main().async([weak = weak_from_this(), count] {
        if (auto self = weak.lock()) self->setCurrentImagesInflight(count);
    });
    DispatchQueue::global().async([self = shared_from_this(), request, result] { self->process(request, result); });
}

void FNStillProcessor::finishRendering() {
    DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->setCurrentImagesInflight(--self->inflight_);
    });
}

void FNStillProcessor::process(std::shared_ptr<StillImageRequest> request, std::shared_ptr<StillImageResult> result) {
    // Buffers are owned by shared pointers: every exit below frees them.
    auto decoded = JPEGCodec::decode(result->photoFileData);
    if (!decoded) {
        fnLog().debug("Still photo data does not decode: %{public}@", decoded.error().localizedDescription());
        finishRendering();
        return;
    }
    std::shared_ptr<PixelBuffer> rendered;
    if (auto renderer = renderer_.lock()) rendered = renderer->createRenderedPixelBufferWithBuffer(**decoded);
    finishRendering();
    if (!rendered) return;  // grid mode: nothing to save
    rendered->setAttachments((*decoded)->attachments());
    decoded->reset();

    Dictionary metadata = result->metadata;
    for (const auto& key : stillMetadataKeysUnwantedForPersistence()) metadata.erase(key);

    auto jpeg = JPEGCodec::encode(*rendered);
    if (!jpeg || jpeg->empty()) {
        fnLog().error("Error while encoding JPEG: %ld", jpeg ? 0L : long(jpeg.error().code));
        return;
    }
    CameraPhotoProperties photo;
    photo.allocatedSize = jpeg->size();
    photo.jpeg = std::move(*jpeg);
    Dictionary additional{{kSavedAssetTypeKey, Value(kSavedAssetType)}};

    auto orientation = imageOrientationForCapture(CaptureDevice::positionForDeviceNumber(request->captureDevice),
                                                  request->captureOrientation);
    photo.orientation = int(orientation);
    if (auto thumbnail = ThumbnailGenerator::make(*rendered, orientation, PhotoLibrary::kMasterThumbnailSide)) {
        photo.previewImage = std::move(thumbnail->previewImage);
        photo.previewJPEG = std::move(thumbnail->previewJPEG);
    }
    if (saver_) saver_->saveCameraImage(std::move(photo), std::move(metadata), std::move(additional));
}
