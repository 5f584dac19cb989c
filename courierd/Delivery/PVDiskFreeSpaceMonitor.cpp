#include "PVDiskFreeSpaceMonitor.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"

#include <cerrno>

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.email", "General");
    return log;
}

std::mutex defaultMutex;
std::shared_ptr<PVDiskFreeSpaceMonitor>& defaultStorage() {
    static std::shared_ptr<PVDiskFreeSpaceMonitor> monitor;
    return monitor;
}

}  // namespace

PVDiskFreeSpaceMonitor::PVDiskFreeSpaceMonitor(Configuration configuration)
    : configuration_(std::move(configuration)),
      statusQueue_(vorn::DispatchQueue::makeSerial("com.quorvin.postvane.diskCacheMonitor.freeSpaceStatusQueue")) {
    if (!configuration_.center) configuration_.center = &vorn::NotificationCenter::defaultCenter();
}

std::shared_ptr<PVDiskFreeSpaceMonitor> PVDiskFreeSpaceMonitor::make(Configuration configuration) {
    std::shared_ptr<PVDiskFreeSpaceMonitor> monitor(new PVDiskFreeSpaceMonitor(std::move(configuration)));
    monitor->start();
    return monitor;
}

std::function<bool()> PVDiskFreeSpaceMonitor::simulateCriticalSwitch(std::shared_ptr<vorn::UserDefaults> mailDefaults) {
    return [mailDefaults = std::move(mailDefaults)] {
        if (!mailDefaults) return false;
        if (auto reread = mailDefaults->synchronize(); !reread)
            generalLog().error("Cannot read the mail defaults: %{public}@", reread.error());
        return mailDefaults->boolForKey(kSimulateCriticalFreeSpaceStatusKey);
    };
}

void PVDiskFreeSpaceMonitor::setDefaultMonitor(std::shared_ptr<PVDiskFreeSpaceMonitor> monitor) {
    std::lock_guard lock(defaultMutex);
    defaultStorage() = std::move(monitor);
}

std::shared_ptr<PVDiskFreeSpaceMonitor> PVDiskFreeSpaceMonitor::defaultMonitor() {
    std::lock_guard lock(defaultMutex);
    return defaultStorage();
}

PVDiskFreeSpaceMonitor::~PVDiskFreeSpaceMonitor() {
    configuration_.center->removeObserver(purgeObserver_);
    std::lock_guard lock(timerMutex_);
    timer_.cancel();
}

void PVDiskFreeSpaceMonitor::start() {
    std::weak_ptr<PVDiskFreeSpaceMonitor> weak = weak_from_this();
    // First fire at once, then every interval.
    statusQueue_->async([weak] {
        if (auto self = weak.lock()) {
            self->_retrieveFreeSpaceStatus(nullptr);
            self->scheduleTimer();
        }
    });
    purgeObserver_ = configuration_.center->addObserver(PVMailPurgeableStorageDidPurgeSpace, nullptr, [weak](const vorn::Notification&) {
        if (auto self = weak.lock()) self->handleDidPurgeSpace();
    });
}

void PVDiskFreeSpaceMonitor::scheduleTimer() {
    std::weak_ptr<PVDiskFreeSpaceMonitor> weak = weak_from_this();
    std::lock_guard lock(timerMutex_);
    timer_ = statusQueue_->asyncAfter(kInterval, [weak] {
        if (auto self = weak.lock()) {
            self->_retrieveFreeSpaceStatus(nullptr);
            self->scheduleTimer();
        }
    });
}

void PVDiskFreeSpaceMonitor::handleDidPurgeSpace() { getFreeSpaceStatusWithCompletionHandler(nullptr); }

std::uint64_t PVDiskFreeSpaceMonitor::freeSpaceStatus() const {
    std::lock_guard lock(freeSpaceStatusLock_);
    return freeSpaceStatus_;
}

void PVDiskFreeSpaceMonitor::setFreeSpaceStatus(std::uint64_t status) {
    {
        std::lock_guard lock(freeSpaceStatusLock_);
        if (status == freeSpaceStatus_) return;
        freeSpaceStatus_ = status;
    }
    configuration_.center->post(PVDiskFreeSpaceMonitorDidChangeNotification, this, {});
}

std::uint64_t PVDiskFreeSpaceMonitor::_retrieveFreeSpaceStatus(std::optional<vorn::Error>* error) {
    VORN_ASSERT(statusQueue_->isCurrent(), "free-space status must be computed on its queue");
    std::uint64_t status = PVDiskFreeSpaceMonitorStatusUnknown;
    auto sizes = configuration_.systemSpace ? configuration_.systemSpace()
                                            : vorn::Expected<vorn::Dictionary>(vorn::makeUnexpected(vorn::posixError(ENOSYS)));
    if (sizes) {
        if (const vorn::Value* free = sizes->find("PVFileSystemFreeSize")) {
            auto bytes = static_cast<std::uint64_t>(free->integerValue());
            status = bytes < kCriticalThreshold ? PVDiskFreeSpaceMonitorStatusCritical : PVDiskFreeSpaceMonitorStatusNormal;
        }
    } else if (error) {
        generalLog().error("Unable to retrieve free space with error: %{public}@", sizes.error().localizedDescription());
        *error = sizes.error();
    }
    if (configuration_.simulateCritical && configuration_.simulateCritical()) {
        generalLog().info("Simulate critical free space is enabled: returning PVDiskFreeSpaceMonitorStatusCritical");
        status = PVDiskFreeSpaceMonitorStatusCritical;
    }
    setFreeSpaceStatus(status);
    return status;
}

void PVDiskFreeSpaceMonitor::getFreeSpaceStatusWithCompletionHandler(
    std::function<void(std::uint64_t, std::optional<vorn::Error>)> handler) {
    std::weak_ptr<PVDiskFreeSpaceMonitor> weak = weak_from_this();
    statusQueue_->async([weak, handler = std::move(handler)] {
        auto self = weak.lock();
        if (!self) return;
        std::optional<vorn::Error> error;
        std::uint64_t status = self->_retrieveFreeSpaceStatus(&error);
        if (handler) handler(status, status == PVDiskFreeSpaceMonitorStatusUnknown ? error : std::nullopt);
    });
}
