// Errors of the camera and image facility: one domain, a few codes.
#pragma once

#include "Foundation/Error.h"

#include <string>

namespace vorn {

inline constexpr const char* kMediaErrorDomain = "VornMediaErrorDomain";

enum class MediaErrorCode : int {
    InvalidImage = 1,         // header or data that does not decode
    ImageTooLarge = 2,        // a side above kMaxImageSide or a byte count that overflows
    EncodeFailed = 3,         // the JPEG encoder refused the buffer
    SessionNotRunning = 10,   // a still asked for while the session is stopped
    TooManyStillsHeld = 11,   // five still results are still held by the application
    UnknownDevice = 12,       // a device number no source is configured for
    PipelineFailed = 13,      // the capture pipeline could not be built or started
};

inline Error mediaError(MediaErrorCode code, std::string description) {
    return Error(kMediaErrorDomain, static_cast<int>(code), {{kLocalizedDescriptionKey, std::move(description)}});
}

}  // namespace vorn
