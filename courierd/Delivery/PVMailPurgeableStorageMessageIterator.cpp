#include "PVMailPurgeableStorageMessageIterator.h"

#include "Mail/PVActivityMonitor.h"

PVMailPurgeableStorageMessageIterator::PVMailPurgeableStorageMessageIterator(std::size_t maximumSize, double latency, Handler handler)
    : maximumSize_(maximumSize ? maximumSize : 1), latency_(latency), handler_(std::move(handler)) {}

bool PVMailPurgeableStorageMessageIterator::handleMessage(const vorn::PVLibraryMessage& message) {
    buffer_.push_back(message);
    if (buffer_.size() >= maximumSize_) {
        std::vector<vorn::PVLibraryMessage> batch;
        batch.swap(buffer_);
        handleItems(batch);
    }
    return !shouldCancel();
}

bool PVMailPurgeableStorageMessageIterator::handleItems(const std::vector<vorn::PVLibraryMessage>& items) {
    bool goOn = handler_(items, position_);
    if (goOn) {
        position_ += items.size();
    } else {
        cancelled_ = true;
        vorn::PVActivityMonitor::current()->cancel();
    }
    return goOn;
}

void PVMailPurgeableStorageMessageIterator::flush() {
    if (buffer_.empty()) return;
    std::vector<vorn::PVLibraryMessage> batch;
    batch.swap(buffer_);
    handleItems(batch);
}

bool PVMailPurgeableStorageMessageIterator::shouldCancel() const {
    return cancelled_ || vorn::PVActivityMonitor::current()->shouldCancel();
}
