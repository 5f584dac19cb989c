// The URL-loading error domain and the codes callers tell apart.
#pragma once

#include <cstdint>

namespace vorn {
inline constexpr const char* kVornURLErrorDomain = "VornURLErrorDomain";
inline constexpr std::int64_t kVornURLErrorNotConnectedToInternet = -1009;
}  // namespace vorn
