// The classes that one side of a task session decodes: request classes and
// result classes each keep one registry, filled by their declarations at
// static initialisation. Thread-safe.
#pragma once

#include "Foundation/KeyedUnarchiver.h"

#include <mutex>
#include <string>

class OVKClassRegistry {
public:
    vorn::CodingClasses classes() const;
    bool add(std::string name, vorn::CodingFactory factory);

private:
    mutable std::mutex mutex_;
    vorn::CodingClasses classes_;
};
