#include "Photos/PhotosStrings.h"

#include <map>

namespace vorn {

namespace {

const std::map<std::string, std::string>& table() {
    static const std::map<std::string, std::string> texts{
        {"Cancel", "Cancel"},
        {"Edit", "Edit"},
        {"DELETE_WARNING_ALBUM_PHOTO", "This photo will also be deleted from an album."},
        {"DELETE_WARNING_ALBUM_PHOTOS", "These photos will also be deleted from an album."},
        {"DELETE_WARNING_ALBUMS_PHOTO", "This photo will also be deleted from %@ albums."},
        {"DELETE_WARNING_ALBUMS_PHOTOS", "These photos will also be deleted from %@ albums."},
        {"DELETE_WARNING_ALBUM_ITEM", "This item will also be deleted from an album."},
        {"DELETE_WARNING_ALBUM_ITEMS", "These items will also be deleted from an album."},
        {"DELETE_WARNING_ALBUMS_ITEM", "This item will also be deleted from %@ albums."},
        {"DELETE_WARNING_ALBUMS_ITEMS", "These items will also be deleted from %@ albums."},
    };
    return texts;
}

}  // namespace

std::string PhotosStrings::localizedString(const std::string& key) {
    auto it = table().find(key);
    return it == table().end() ? key : it->second;
}

std::string PhotosStrings::itemKindSuffix(const std::vector<std::shared_ptr<const PhotoAsset>>&) { return "PHOTO"; }

}  // namespace vorn
