// One photo of the library: an immutable snapshot of its row. The in-flight
// image is the preview a save in this process handed over, so a new photo
// shows before its thumbnail is read back from disk.
#pragma once

#include "Media/PixelBuffer.h"

#include "Foundation/Date.h"

#include <memory>
#include <string>

namespace vorn {

class PhotoAsset {
public:
    struct Fields {
        std::string uuid;
        Date creationDate;
        std::int64_t savedAssetType = 0;
        int pixelWidth = 0;
        int pixelHeight = 0;
        int orientation = 1;
        std::string fileName;
    };

    PhotoAsset(Fields fields, std::shared_ptr<PixelBuffer> inFlightImage)
        : fields_(std::move(fields)), inFlightImage_(std::move(inFlightImage)) {}

    const std::string& uuid() const { return fields_.uuid; }
    Date creationDate() const { return fields_.creationDate; }
    std::int64_t savedAssetType() const { return fields_.savedAssetType; }
    int pixelWidth() const { return fields_.pixelWidth; }
    int pixelHeight() const { return fields_.pixelHeight; }
    int orientation() const { return fields_.orientation; }
    const std::string& fileName() const { return fields_.fileName; }
    const std::shared_ptr<PixelBuffer>& inFlightImage() const { return inFlightImage_; }

private:
    Fields fields_;
    std::shared_ptr<PixelBuffer> inFlightImage_;
};

}  // namespace vorn
