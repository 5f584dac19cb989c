// A filter of one touch/stylus pair's chain. Every event of either service
// of the pair runs through the chain in order; a filter returns the event to
// pass on, or null when it consumed it, and a null event stays null.
#pragma once

#include "DGSessionFilterManager.h"

namespace digitra {

class DGFilterInterface {
public:
    virtual ~DGFilterInterface() = default;
    virtual EventRef filter(const ServiceRef& service, EventRef event) = 0;
    virtual void flush() = 0;
};

}  // namespace digitra
