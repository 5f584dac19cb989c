// The device name as the system configuration knows it: PRETTY_HOSTNAME of the
// machine-info file, else the first line of the hostname file, else
// gethostname(). A watch reports every change of either file (inotify on their
// folders, so replaced files are seen) on the main run loop.
//
//   auto name = DSComputerName::computerName();
//   auto watch = DSComputerName::make([] { nameDidChange(); });
//   if (!watch) log.error("%@", watch.error());
//
// Main thread for the watch; computerName() anywhere.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class DSComputerName {
public:
    static std::optional<std::string> computerName();
    // Parses PRETTY_HOSTNAME=... (quotes and escapes as the file format writes them).
    static std::optional<std::string> prettyHostnameFromMachineInfo(const std::string& text);

    static Expected<std::unique_ptr<DSComputerName>> make(std::function<void()> didChange);
    ~DSComputerName();
    DSComputerName(const DSComputerName&) = delete;
    DSComputerName& operator=(const DSComputerName&) = delete;

private:
    DSComputerName() = default;
    void readEvents();

    int fd_ = -1;
    std::string names_[2];
    WatchHandle watch_;
    std::function<void()> didChange_;
};

}  // namespace vorn
