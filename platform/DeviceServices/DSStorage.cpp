#include "DeviceServices/DSStorage.h"

#include "DeviceServices/DSDeviceSettings.h"

#include <sys/statvfs.h>

namespace vorn {

std::uint64_t DSStorage::availableBytesAtPath(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return 0;
    return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
}

std::uint64_t DSStorage::availableBytes() {
    auto path = DSDeviceSettings::dataVolumePath();
    // The users folder may not exist yet on a fresh root: its volume is the root's.
    for (;;) {
        struct statvfs info {};
        if (::statvfs(path.c_str(), &info) == 0) return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
        auto slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) return availableBytesAtPath("/");
        path.resize(slash);
    }
}

}  // namespace vorn
