// The book library of one user, from <user library>/Books/Books.plist:
//   {"Books": [{"Title", "Author", "Path", "StoreIdentifier", "Identifier",
//               "LegacyUniqueIdentifier", "Type" (0 book, 1 PDF, 2 audiobook, ...),
//               "Chapters": [{"Title", "Href"}]}]}
// A missing or malformed file is an empty library; malformed items are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct DSBookChapter {
    std::string title;
    std::string href;
};

struct DSBookItem {
    std::string title, author, path, storeIdentifier, identifier, legacyUniqueIdentifier;
    std::int64_t type = 0;
    std::vector<DSBookChapter> chapters;
};

class DSBookLibrary {
public:
    static DSBookLibrary libraryAtPath(const std::string& path);
    const std::vector<DSBookItem>& allBookItems() const { return items_; }

private:
    std::vector<DSBookItem> items_;
};

}  // namespace vorn
