// The photo library's shared count formatter: a count as the library writes it
// in its texts, digits grouped by thousands ("1,024").
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

class PhotosCountFormatter {
public:
    static const PhotosCountFormatter& sharedFormatter();
    std::string stringFromCount(std::int64_t count) const;
};

}  // namespace vorn
