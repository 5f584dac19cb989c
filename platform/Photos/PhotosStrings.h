// The photo library services' own texts: the "PhotoLibraryServices" string
// table (delete warnings, Edit, Cancel, ...) and the item-kind suffix that
// keys name a group of assets by ("PHOTO" for photos only).
//
//   std::string key = "DELETE_WARNING_ALBUM_" + PhotosStrings::itemKindSuffix(assets) + "S";
//   std::string text = PhotosStrings::localizedString(key);
//
// A key the table does not hold answers itself, as every string table does.
#pragma once

#include "Photos/PhotoAsset.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class PhotosStrings {
public:
    static std::string localizedString(const std::string& key);
    // "PHOTO" while every asset is a photo (the library holds nothing else).
    static std::string itemKindSuffix(const std::vector<std::shared_ptr<const PhotoAsset>>& assets);
};

}  // namespace vorn
