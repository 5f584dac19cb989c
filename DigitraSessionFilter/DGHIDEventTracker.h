// The event tracker, third filter of a pair's chain: turns the touch
// controller's digitizer events into contact paths with their phases,
// attaches the combinator's corrected copies to the stylus touches they
// correct, and tells its observers what changed. It never changes an event.
//
// Session queue only. Its collections keep their storage between events, so
// a steady stream of frames allocates nothing; a path is made when a contact
// begins.
#pragma once

#include "DGFilterInterface.h"
#include "DGHIDEventLumbrelPath.h"
#include "DGHIDEventPathDelegate.h"

#include <memory>
#include <vector>

namespace digitra {

class DGHIDEventTracker : public DGFilterInterface {
public:
    DGHIDEventTracker();
    ~DGHIDEventTracker() override;

    void addObserver(std::shared_ptr<DGHIDEventPathDelegate> observer);
    void removeObserver(const std::shared_ptr<DGHIDEventPathDelegate>& observer);
    EventRef filter(const ServiceRef& service, EventRef event) override;
    EventRef filterUpdateEvent(const ServiceRef& service, EventRef event);
    void notifyObserver(const DGPathSet& changed);
    void flush() override;

    std::size_t pathCount() const { return paths_.size(); }
    std::size_t stylusPathCount() const { return stylusPaths_.size(); }

private:
    using Entry = std::pair<std::int64_t, std::shared_ptr<DGHIDEventPath>>;
    std::vector<std::shared_ptr<DGHIDEventPathDelegate>> observers_;
    std::vector<Entry> paths_;
    std::vector<std::shared_ptr<DGHIDEventLumbrelPath>> stylusPaths_;
    // Scratch collections reused by every event.
    std::vector<Entry> next_;
    DGPathSet changed_, group_, updated_;
    std::vector<std::shared_ptr<DGHIDEventPath>> ended_;  // paths that left in this event
};

}  // namespace digitra
