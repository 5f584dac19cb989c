#include "DeviceServices/DSWebBookmarks.h"

#include "Foundation/FileUtilities.h"

namespace vorn {

DSWebBookmarks DSWebBookmarks::collectionAtPath(const std::string& path) {
    DSWebBookmarks collection;
    auto file = readPropertyListFile(path);
    const Dictionary* d = file ? file->asDictionary() : nullptr;
    if (!d) return collection;
    if (auto root = d->string("RootListIdentifier")) collection.root_ = *root;
    if (auto favorites = d->string("FavoritesListIdentifier")) collection.favorites_ = *favorites;
    if (const auto* lists = d->dictionary("Lists")) collection.lists_ = *lists;
    return collection;
}

std::vector<DSWebBookmark> DSWebBookmarks::listWithIdentifier(const std::string& identifier) const {
    std::vector<DSWebBookmark> items;
    const Array* list = lists_.array(identifier);
    if (!list) return items;
    for (const auto& value : *list) {
        const Dictionary* item = value.asDictionary();
        if (!item) continue;  // not a bookmark: skipped
        DSWebBookmark bookmark;
        bookmark.title = item->string("Title").value_or("");
        bookmark.address = item->string("Address").value_or("");
        bookmark.isFolder = item->boolValue("Folder");
        bookmark.identifier = item->string("Identifier").value_or("");
        items.push_back(std::move(bookmark));
    }
    return items;
}

}  // namespace vorn
