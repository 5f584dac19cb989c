// Free space of the data volume: statvfs's f_bavail × f_frsize of the folder
// DSDeviceSettings::dataVolumePath() names (the root's users folder), asked on
// every call; 0 when the folder cannot be asked.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

class DSStorage {
public:
    static std::uint64_t availableBytes();
    static std::uint64_t availableBytesAtPath(const std::string& path);
};

}  // namespace vorn
