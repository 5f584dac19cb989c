// Reports every change of the device owner's contact card
// (<root>/system/Library/OrvelleKit/MeCard.plist: written, replaced, removed).
//
//   auto monitor = OVKMeCardMonitor::make([] { contactStoreDidChange(); });
//   if (!monitor) log.error("%@", monitor.error().description());
//
// The card's folder is created when missing and watched with inotify on the
// main run loop; the callback runs there. Main thread.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

class OVKMeCardMonitor {
public:
    static vorn::Expected<std::unique_ptr<OVKMeCardMonitor>> make(std::function<void()> didChange);
    ~OVKMeCardMonitor();
    OVKMeCardMonitor(const OVKMeCardMonitor&) = delete;
    OVKMeCardMonitor& operator=(const OVKMeCardMonitor&) = delete;

    static std::string meCardPath();

private:
    OVKMeCardMonitor() = default;
    void readEvents();

    std::function<void()> didChange_;
    int fd_ = -1;
    vorn::WatchHandle watch_;
};
