// The photo library's shared log: the subsystem and category under which its
// clients (share headers, pickers) log about library photos.
#pragma once

namespace vorn {

struct PhotosLog {
    static constexpr const char* kSubsystem = "com.quorvin.photos";
    static constexpr const char* kCategory = "Shared";
};

}  // namespace vorn
