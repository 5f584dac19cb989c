#include "Media/GStreamer.h"

#include "Media/MediaError.h"

#include <gst/gst.h>

#include <mutex>

namespace vorn {

Expected<void> ensureGStreamer() {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            failure = error ? error->message : "gst_init failed";
            if (error) g_error_free(error);
        }
    });
    if (!failure.empty()) return makeUnexpected(mediaError(MediaErrorCode::PipelineFailed, failure));
    return {};
}

}  // namespace vorn
