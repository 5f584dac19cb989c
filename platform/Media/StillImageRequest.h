// A still-image request of the camera framework and what comes back for it.
// The settings are recorded as asked; this platform applies capture device
// and orientation and records the rest (flash, HDR and live photo are off on
// hardware without them).
#pragma once

#include "Media/ImageOrientation.h"

#include "Foundation/Value.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class StillImageRequest;
struct StillImageResult;

// Receives the result of each accepted request, on the camera framework's still queue.
class StillImageRequestDelegate {
public:
    virtual ~StillImageRequestDelegate() = default;
    virtual void stillImageRequest(const std::shared_ptr<StillImageRequest>& request,
                                   const std::shared_ptr<StillImageResult>& result) = 0;
};

class StillImageRequest {
public:
    std::weak_ptr<StillImageRequestDelegate> delegate;
    CaptureOrientation captureOrientation = CaptureOrientation::Portrait;
    int captureDevice = 1;
    int captureMode = 0;  // photo
    int photoQualityPrioritization = 0;
    bool automaticDualCameraFusion = false;
    bool squareCrop = false;
    bool highResolutionStill = true;
    bool portraitEffect = false;
    bool madeByThisApplication = true;
    int flashMode = 0;
    int hdrMode = 0;
    int livePhotoMode = 0;
    bool audioForCapture = true;
    int persistenceOptions = 2;
    int temporaryPersistenceOptions = 0;
};

// Metadata keys the framework marks as not to be persisted.
inline const std::vector<std::string>& stillMetadataKeysUnwantedForPersistence() {
    static const std::vector<std::string> keys{"CaptureSessionIdentifier", "SourceFrameTime", "PipelineDescription"};
    return keys;
}

struct StillImageResult {
    Data photoFileData;   // JPEG of the full-size frame
    Dictionary metadata;  // "PixelWidth", "PixelHeight", "CaptureDevice", "Orientation", ...
    int captureDevice = 1;
    CaptureOrientation captureOrientation = CaptureOrientation::Portrait;
    std::shared_ptr<void> hold;  // counts this result as held until it goes
};

}  // namespace vorn
