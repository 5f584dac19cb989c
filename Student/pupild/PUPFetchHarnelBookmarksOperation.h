// Serves OVKFetchHarnelBookmarksRequest: the student's browser bookmarks,
// folders nested, followed by the favorites as one folder named by the
// localized "Favorites". A folder seen again on its own path is not followed
// (a collection that loops ends), nor below 16 levels.
#pragma once

#include "PUPTaskOperation.h"

#include "DeviceServices/DSWebBookmarks.h"

#include <memory>
#include <set>
#include <vector>

class OVKBookmark;

class PUPFetchHarnelBookmarksOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchHarnelBookmarksOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    static std::vector<std::shared_ptr<OVKBookmark>> harnelBookmarks();
    static std::vector<std::shared_ptr<OVKBookmark>> convertWebBookmarkListToBookmarkArray(const std::vector<vorn::DSWebBookmark>& list,
                                                                                        const vorn::DSWebBookmarks& collection);

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void fetchBookmarks_Vorn();
    static std::vector<std::shared_ptr<OVKBookmark>> convert(const std::vector<vorn::DSWebBookmark>& list,
                                                            const vorn::DSWebBookmarks& collection, std::set<std::string>& path);
};
