#include "DeviceServices/DSBookLibrary.h"

#include "Foundation/FileUtilities.h"

namespace vorn {

DSBookLibrary DSBookLibrary::libraryAtPath(const std::string& path) {
    DSBookLibrary library;
    auto file = readPropertyListFile(path);
    const Dictionary* d = file ? file->asDictionary() : nullptr;
    const Array* books = d ? d->array("Books") : nullptr;
    if (!books) return library;
    for (const auto& value : *books) {
        const Dictionary* book = value.asDictionary();
        if (!book) continue;
        DSBookItem item;
        item.title = book->string("Title").value_or("");
        item.author = book->string("Author").value_or("");
        item.path = book->string("Path").value_or("");
        item.storeIdentifier = book->string("StoreIdentifier").value_or("");
        item.identifier = book->string("Identifier").value_or("");
        item.legacyUniqueIdentifier = book->string("LegacyUniqueIdentifier").value_or("");
        item.type = book->integer("Type");
        if (const Array* chapters = book->array("Chapters"))
            for (const auto& c : *chapters)
                if (const Dictionary* chapter = c.asDictionary())
                    item.chapters.push_back({chapter->string("Title").value_or(""), chapter->string("Href").value_or("")});
        library.items_.push_back(std::move(item));
    }
    return library;
}

}  // namespace vorn
