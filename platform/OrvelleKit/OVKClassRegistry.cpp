#include "OrvelleKit/OVKClassRegistry.h"

vorn::CodingClasses OVKClassRegistry::classes() const {
    std::lock_guard lock(mutex_);
    return classes_;
}

bool OVKClassRegistry::add(std::string name, vorn::CodingFactory factory) {
    std::lock_guard lock(mutex_);
    classes_.add(std::move(name), std::move(factory));
    return true;
}
