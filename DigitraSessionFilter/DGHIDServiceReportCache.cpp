#include "DGHIDServiceReportCache.h"

#include "DGLogging.h"

namespace digitra {

DGHIDServiceReportCache::~DGHIDServiceReportCache() {
    std::lock_guard lock(mutex_);
    reports_.clear();
}

bool DGHIDServiceReportCache::enqueue(std::shared_ptr<DGHIDServiceReport> report) {
    if (!report) return true;
    std::lock_guard lock(mutex_);
    bool dropped = false;
    for (auto it = reports_.begin(); it != reports_.end(); ++it) {
        if ((*it)->type() == report->type()) {
            DGLoggingHIDServiceReportCache().debug("Drop report <%{public}s>", (*it)->debugText());
            reports_.erase(it);
            dropped = true;
            break;
        }
    }
    DGLoggingHIDServiceReportCache().debug("Enqueue report <%{public}s>", report->debugText());
    reports_.push_back(std::move(report));
    return dropped;
}

std::shared_ptr<DGHIDServiceReport> DGHIDServiceReportCache::dequeue() {
    std::lock_guard lock(mutex_);
    if (reports_.empty()) return nullptr;
    auto report = std::move(reports_.front());
    reports_.pop_front();
    DGLoggingHIDServiceReportCache().debug("Dequeue report <%{public}s>", report->debugText());
    return report;
}

std::size_t DGHIDServiceReportCache::count() const {
    std::lock_guard lock(mutex_);
    return reports_.size();
}

}  // namespace digitra
