// Progress and cancellation of one unit of background work (a delivery run),
// as the mail UI shows it. Each thread has a current monitor.
#pragma once

#include "Foundation/Error.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vorn {

class PVActivityMonitor {
public:
    static std::shared_ptr<PVActivityMonitor> current();  // this thread's, made on first use

    bool shouldCancel() const { return cancelled_.load(); }
    void cancel() { cancelled_.store(true); }
    void setCanBeCancelled(bool v) { canBeCancelled_.store(v); }
    bool canBeCancelled() const { return canBeCancelled_.load(); }

    void setMailbox(std::string url);
    std::string mailbox() const;
    void setDisplayName(std::string name, std::int64_t maxCount);
    std::string displayName() const;
    std::int64_t maxCount() const { return maxCount_.load(); }
    void setCurrentCount(std::int64_t c) { currentCount_.store(c); }
    std::int64_t currentCount() const { return currentCount_.load(); }
    void setError(std::optional<Error> e);
    std::optional<Error> error() const;
    void setSupportsPerItemProgress(bool v) { perItem_.store(v); }
    void setPercentDoneOfCurrentItem(double f) { percentDone_.store(f); }
    double percentDoneOfCurrentItem() const { return percentDone_.load(); }
    void reset();
    std::string description() const { return "<PVActivityMonitor " + displayName() + ">"; }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> canBeCancelled_{true};
    std::atomic<std::int64_t> maxCount_{0};
    std::atomic<std::int64_t> currentCount_{0};
    std::atomic<bool> perItem_{false};
    std::atomic<double> percentDone_{0.0};
    mutable std::mutex mutex_;
    std::string mailbox_;
    std::string displayName_;
    std::optional<Error> error_;
};

}  // namespace vorn
