// Copying library photos: each photo's original JPEG goes onto the general
// pasteboard (type "public.jpeg") and the first one, as a picture, onto the
// system clipboard so that other programs can paste it.
//
//   PhotoPasteboard::copyAssets(library, assets);   // an empty list copies nothing
#pragma once

#include "Photos/PhotoLibrary.h"

#include <memory>
#include <vector>

namespace vorn {

class PhotoPasteboard {
public:
    // The number of photos copied (unreadable originals are left out).
    static std::size_t copyAssets(PhotoLibrary& library, const std::vector<std::shared_ptr<const PhotoAsset>>& assets);
};

}  // namespace vorn
