// The web browser's bookmark collection of one user, from
// <user library>/Harnel/Bookmarks.plist:
//   {"RootListIdentifier": "Root", "FavoritesListIdentifier": "Favorites",
//    "Lists": {"Root": [{"Title": "News", "Address": "https://…"}, {"Title": "Science", "Folder": true, "Identifier": "S"}],
//              "S": [...], "Favorites": [...]}}
// A missing or malformed file is an empty collection.
//
//   auto bookmarks = vorn::DSWebBookmarks::collectionAtPath(library + "/Harnel/Bookmarks.plist");
//   for (const auto& item : bookmarks.listWithIdentifier(bookmarks.rootListIdentifier())) ...
#pragma once

#include "Foundation/Value.h"

#include <string>
#include <vector>

namespace vorn {

struct DSWebBookmark {
    std::string title;
    std::string address;
    bool isFolder = false;
    std::string identifier;  // a folder's list
};

class DSWebBookmarks {
public:
    static DSWebBookmarks collectionAtPath(const std::string& path);
    const std::string& rootListIdentifier() const { return root_; }
    const std::string& favoritesListIdentifier() const { return favorites_; }
    std::vector<DSWebBookmark> listWithIdentifier(const std::string& identifier) const;

private:
    std::string root_ = "Root";
    std::string favorites_ = "Favorites";
    Dictionary lists_;
};

}  // namespace vorn
