// Counts every heap allocation of the benchmark program that includes it
// (include it in one file per program): the replacements of the global
// operator new and delete below.
//
//   const auto before = vorn::bench::allocations();
//   work();
//   const auto made = vorn::bench::allocations() - before;
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace vorn::bench {
inline std::atomic<std::uint64_t> gAllocations{0};
inline std::uint64_t allocations() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace vorn::bench

// g++ takes the free() in the replacements for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    vorn::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
