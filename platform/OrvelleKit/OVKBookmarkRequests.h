// The web browser's bookmarks for a teacher: a bookmark has a name and an
// address; a folder has child bookmarks instead.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

#include <memory>
#include <string>
#include <vector>

class OVKBookmark : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKBookmark,
        (std::string, name, setName),
        (std::optional<std::string>, urlString, setUrlString),
        (std::vector<std::shared_ptr<OVKBookmark>>, childBookmarks, setChildBookmarks))
};

class OVKFetchHarnelBookmarksRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchHarnelBookmarksRequest)
};
OVK_REGISTER_REQUEST(OVKFetchHarnelBookmarksRequest)

class OVKFetchHarnelBookmarksResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchHarnelBookmarksResultObject,
        (std::vector<std::shared_ptr<OVKBookmark>>, bookmarks, setBookmarks))
};
OVK_REGISTER_RESULT(OVKFetchHarnelBookmarksResultObject)
