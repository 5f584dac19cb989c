// Allocator settings for programs that move multi-megabyte buffers (screen
// frames) again and again: freed frame buffers stay in the heap for the next
// frame instead of going back to the kernel and being faulted in afresh.
//
//   int main(int argc, char** argv) {
//       vorn::keepLargeBuffersInTheHeap();   // first thing, before any thread starts
//       ...
//
// Process-wide; call it once at start-up, before other threads exist. It costs
// up to the trim threshold of freed memory kept by the process.
#pragma once

#include <cstddef>

namespace vorn {

inline constexpr std::size_t kLargeBufferMapThreshold = 16u << 20;   // blocks below come from the heap
inline constexpr std::size_t kLargeBufferTrimThreshold = 64u << 20;  // free heap top kept before it is given back

// Returns false when the allocator refused a setting (it then keeps its own).
bool keepLargeBuffersInTheHeap();

}  // namespace vorn
