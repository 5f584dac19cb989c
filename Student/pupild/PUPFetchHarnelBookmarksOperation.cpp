#include "PUPFetchHarnelBookmarksOperation.h"

#include "PUPTaskOperationRegistry.h"
#include "StudentAdditions.h"

#include "OrvelleKit/OVKBookmarkRequests.h"
#include "OrvelleKit/OVKHelpers.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchHarnelBookmarksOperation)

namespace {
constexpr std::size_t kMaximumDepth = 16;
}

bool PUPFetchHarnelBookmarksOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchHarnelBookmarksRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

void PUPFetchHarnelBookmarksOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) { fetchBookmarks_Vorn(); }

void PUPFetchHarnelBookmarksOperation::fetchBookmarks_Vorn() {
    auto result = std::make_shared<OVKFetchHarnelBookmarksResultObject>();
    result->setBookmarks(harnelBookmarks());
    endOperationWithResultObject(result);
}

std::vector<std::shared_ptr<OVKBookmark>> PUPFetchHarnelBookmarksOperation::harnelBookmarks() {
    auto library = StudentAdditions::userLibraryURL();
    auto collection = vorn::DSWebBookmarks::collectionAtPath(library ? *library + "/Harnel/Bookmarks.plist" : std::string());
    auto bookmarks = convertWebBookmarkListToBookmarkArray(collection.listWithIdentifier(collection.rootListIdentifier()), collection);
    auto favorites = std::make_shared<OVKBookmark>();
    favorites->setName(OVKLocalizedString("Favorites"));
    favorites->setChildBookmarks(
        convertWebBookmarkListToBookmarkArray(collection.listWithIdentifier(collection.favoritesListIdentifier()), collection));
    bookmarks.push_back(favorites);
    return bookmarks;
}

std::vector<std::shared_ptr<OVKBookmark>> PUPFetchHarnelBookmarksOperation::convertWebBookmarkListToBookmarkArray(
    const std::vector<vorn::DSWebBookmark>& list, const vorn::DSWebBookmarks& collection) {
    std::set<std::string> path;
    return convert(list, collection, path);
}

std::vector<std::shared_ptr<OVKBookmark>> PUPFetchHarnelBookmarksOperation::convert(const std::vector<vorn::DSWebBookmark>& list,
                                                                                     const vorn::DSWebBookmarks& collection,
                                                                                     std::set<std::string>& path) {
    std::vector<std::shared_ptr<OVKBookmark>> bookmarks;
    for (const auto& item : list) {
        auto bookmark = std::make_shared<OVKBookmark>();
        bookmark->setName(item.title);
        if (!item.isFolder) bookmark->setUrlString(item.address);
        if (item.isFolder && path.size() < kMaximumDepth && path.insert(item.identifier).second) {
            bookmark->setChildBookmarks(convert(collection.listWithIdentifier(item.identifier), collection, path));
            path.erase(item.identifier);
        }
        bookmarks.push_back(bookmark);
    }
    return bookmarks;
}
