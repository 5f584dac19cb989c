#include "OrvelleKit/OVKMeCardMonitor.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr const char* kMeCardFileName = "MeCard.plist";
}

std::string OVKMeCardMonitor::meCardPath() {
    return vorn::VornRoot::systemPath("/Library/OrvelleKit/MeCard.plist").value_or(std::string());
}

vorn::Expected<std::unique_ptr<OVKMeCardMonitor>> OVKMeCardMonitor::make(std::function<void()> didChange) {
    const std::string path = meCardPath();
    if (path.empty()) return vorn::makeUnexpected(vorn::posixError(ENOENT, "the system container"));
    const std::string folder = path.substr(0, path.rfind('/'));
    if (auto made = vorn::createDirectory(folder, 0755); !made) return vorn::makeUnexpected(made.error());
    std::unique_ptr<OVKMeCardMonitor> monitor(new OVKMeCardMonitor());
    monitor->didChange_ = std::move(didChange);
    monitor->fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (monitor->fd_ < 0) return vorn::makeUnexpected(vorn::posixError(errno, "inotify"));
    constexpr std::uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
    if (::inotify_add_watch(monitor->fd_, folder.c_str(), mask) < 0) return vorn::makeUnexpected(vorn::posixError(errno, folder));
    auto* raw = monitor.get();
    monitor->watch_ = vorn::RunLoop::main().watch(monitor->fd_, vorn::WatchEvents::Readable, [raw](vorn::WatchEvents) { raw->readEvents(); });
    return monitor;
}

OVKMeCardMonitor::~OVKMeCardMonitor() {
    watch_.cancel();
    if (fd_ >= 0) ::close(fd_);
}

void OVKMeCardMonitor::readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len && std::strcmp(event->name, kMeCardFileName) == 0) changed = true;
            offset += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    if (changed && didChange_) didChange_();
}
