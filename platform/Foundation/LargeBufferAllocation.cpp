#include "Foundation/LargeBufferAllocation.h"

#include <malloc.h>

namespace vorn {

bool keepLargeBuffersInTheHeap() {
    bool mapped = ::mallopt(M_MMAP_THRESHOLD, int(kLargeBufferMapThreshold)) == 1;
    bool trimmed = ::mallopt(M_TRIM_THRESHOLD, int(kLargeBufferTrimThreshold)) == 1;
    return mapped && trimmed;
}

}  // namespace vorn
