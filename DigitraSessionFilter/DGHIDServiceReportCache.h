// The pending writes of a stylus service: first in, first out, at most one
// report per message type (a newer one replaces the pending one and goes to
// the end). The lock makes enqueue and dequeue safe between queues.
#pragma once

#include "DGHIDServiceReport.h"

#include <deque>
#include <memory>
#include <mutex>

namespace digitra {

class DGHIDServiceReportCache {
public:
    ~DGHIDServiceReportCache();
    // Answers whether a pending report of the same type was dropped (a null report: yes, nothing queued).
    bool enqueue(std::shared_ptr<DGHIDServiceReport> report);
    std::shared_ptr<DGHIDServiceReport> dequeue();
    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<DGHIDServiceReport>> reports_;
};

}  // namespace digitra
