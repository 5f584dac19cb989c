// Storage for a process-wide object that is never destroyed, so threads that
// still use it while static destructors run at exit find it intact.
//
//   static Immortal<Registry> registry;
//   registry.value.add(...);
#pragma once

#include <utility>

namespace vorn {

template <class T>
union Immortal {
    T value;
    template <class... Args>
    explicit Immortal(Args&&... args) : value(std::forward<Args>(args)...) {}
    ~Immortal() {}
};

}  // namespace vorn
