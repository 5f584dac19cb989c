// Errors of the photo library.
#pragma once

#include "Foundation/Error.h"

#include <string>

namespace vorn {

inline constexpr const char* kPhotosErrorDomain = "VornPhotosErrorDomain";

enum class PhotosErrorCode : int {
    LibraryUnavailable = 1,  // the database could not be opened
    InvalidPredicate = 2,    // a predicate that does not parse or names an unknown key
    InvalidImage = 3,        // image data that is not a JPEG of sane size
    StoreFailed = 4,         // a file or database write failed
};

inline Error photosError(PhotosErrorCode code, std::string description) {
    return Error(kPhotosErrorDomain, static_cast<int>(code), {{kLocalizedDescriptionKey, std::move(description)}});
}

}  // namespace vorn
