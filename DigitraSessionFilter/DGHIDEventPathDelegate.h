// An observer of the event tracker's contact paths. Each call takes the
// paths that changed in one event (the tracker owns them; they are valid for
// the call); the default implementations do nothing.
#pragma once

#include "DGHIDEventPath.h"

#include <memory>
#include <vector>

namespace digitra {

using DGPathSet = std::vector<DGHIDEventPath*>;

class DGHIDEventPathDelegate {
public:
    virtual ~DGHIDEventPathDelegate() = default;
    virtual void pathBegan(const DGPathSet&) {}
    virtual void pathMoved(const DGPathSet&) {}
    virtual void pathEnded(const DGPathSet&) {}
    virtual void pathCancelled(const DGPathSet&) {}
    virtual void pathUpdated(const DGPathSet&) {}
};

}  // namespace digitra
