#include "Photos/PhotosCountFormatter.h"

namespace vorn {

const PhotosCountFormatter& PhotosCountFormatter::sharedFormatter() {
    static const PhotosCountFormatter formatter;
    return formatter;
}

std::string PhotosCountFormatter::stringFromCount(std::int64_t count) const {
    bool negative = count < 0;
    std::uint64_t magnitude = negative ? std::uint64_t(-(count + 1)) + 1 : std::uint64_t(count);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace vorn
