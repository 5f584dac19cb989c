#include "Mail/PVActivityMonitor.h"

namespace vorn {

std::shared_ptr<PVActivityMonitor> PVActivityMonitor::current() {
    thread_local std::shared_ptr<PVActivityMonitor> monitor = std::make_shared<PVActivityMonitor>();
    return monitor;
}

void PVActivityMonitor::setMailbox(std::string url) {
    std::lock_guard lock(mutex_);
    mailbox_ = std::move(url);
}

std::string PVActivityMonitor::mailbox() const {
    std::lock_guard lock(mutex_);
    return mailbox_;
}

void PVActivityMonitor::setDisplayName(std::string name, std::int64_t maxCount) {
    std::lock_guard lock(mutex_);
    displayName_ = std::move(name);
    maxCount_.store(maxCount);
}

std::string PVActivityMonitor::displayName() const {
    std::lock_guard lock(mutex_);
    return displayName_;
}

void PVActivityMonitor::setError(std::optional<Error> e) {
    std::lock_guard lock(mutex_);
    error_ = std::move(e);
}

std::optional<Error> PVActivityMonitor::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void PVActivityMonitor::reset() {
    std::lock_guard lock(mutex_);
    mailbox_.clear();
    displayName_.clear();
    error_.reset();
    maxCount_.store(0);
    currentCount_.store(0);
    percentDone_.store(0.0);
    cancelled_.store(false);
}

}  // namespace vorn
