// Watches the free space of the file system that holds the mail data and
// classifies it: unknown, normal, or critical (below 150 MiB). Recomputes at
// once, every 60 s, after a purge and on request, on its own serial queue,
// and posts "PVDiskFreeSpaceMonitorDidChangeNotification" (on that queue)
// when the status changes.
//
//   auto monitor = PVDiskFreeSpaceMonitor::make({.systemSpace = ..., .simulateCritical = ...});
//   monitor->getFreeSpaceStatusWithCompletionHandler([](std::uint64_t status, std::optional<vorn::Error>) { ... });
//
// The periodic timer runs on the main run loop's clock.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

inline constexpr const char* PVDiskFreeSpaceMonitorDidChangeNotification = "PVDiskFreeSpaceMonitorDidChangeNotification";
inline constexpr const char* PVMailPurgeableStorageDidPurgeSpace = "PVMailPurgeableStorageDidPurgeSpace";
inline constexpr const char* kSimulateCriticalFreeSpaceStatusKey = "SimulateCriticalFreeSpaceStatus";

class PVDiskFreeSpaceMonitor : public std::enable_shared_from_this<PVDiskFreeSpaceMonitor> {
public:
    enum Status : std::uint64_t {
        PVDiskFreeSpaceMonitorStatusUnknown = 0,
        PVDiskFreeSpaceMonitorStatusNormal = 1,
        PVDiskFreeSpaceMonitorStatusCritical = 2,
    };
    static constexpr std::uint64_t kCriticalThreshold = 157286400;  // 150 MiB
    static constexpr double kInterval = 60.0;

    struct Configuration {
        std::function<vorn::Expected<vorn::Dictionary>()> systemSpace;  // PVDiskCacheUtilities::systemSpaceWithError
        std::function<bool()> simulateCritical;                        // the "SimulateCriticalFreeSpaceStatus" default
        vorn::NotificationCenter* center = nullptr;                          // default: the default center
    };

    static std::shared_ptr<PVDiskFreeSpaceMonitor> make(Configuration configuration);
    // The "SimulateCriticalFreeSpaceStatus" switch of the mail defaults, read
    // afresh (the file may have changed since) at every recomputation.
    static std::function<bool()> simulateCriticalSwitch(std::shared_ptr<vorn::UserDefaults> mailDefaults);
    static void setDefaultMonitor(std::shared_ptr<PVDiskFreeSpaceMonitor> monitor);
    static std::shared_ptr<PVDiskFreeSpaceMonitor> defaultMonitor();
    ~PVDiskFreeSpaceMonitor();

    std::uint64_t freeSpaceStatus() const;
    void setFreeSpaceStatus(std::uint64_t status);
    void getFreeSpaceStatusWithCompletionHandler(std::function<void(std::uint64_t, std::optional<vorn::Error>)> handler);
    bool isFreeSpaceCritical() const { return freeSpaceStatus() == PVDiskFreeSpaceMonitorStatusCritical; }
    bool hasAdequateFreeSpace() const { return !isFreeSpaceCritical(); }
    void handleDidPurgeSpace();

    const std::shared_ptr<vorn::DispatchQueue>& statusQueue() const { return statusQueue_; }

private:
    explicit PVDiskFreeSpaceMonitor(Configuration configuration);
    void start();
    void scheduleTimer();
    std::uint64_t _retrieveFreeSpaceStatus(std::optional<vorn::Error>* error);

    Configuration configuration_;
    std::shared_ptr<vorn::DispatchQueue> statusQueue_;
    vorn::TimerHandle timer_;
    std::mutex timerMutex_;
    mutable std::mutex freeSpaceStatusLock_;
    std::uint64_t freeSpaceStatus_ = 0;
    vorn::NotificationCenter::ObserverToken purgeObserver_;
};
