#include "Foundation/ProcessExitSource.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

Expected<std::shared_ptr<ProcessExitSource>> ProcessExitSource::make(pid_t pid, Task handler) {
    if (pid <= 0 || !handler) return makeUnexpected(posixError(EINVAL));
    int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return makeUnexpected(posixError(errno));
    auto source = std::make_shared<ProcessExitSource>(pid, fd, std::move(handler));
    std::weak_ptr<ProcessExitSource> weak = source;
    source->watch_ = RunLoop::main().watch(fd, WatchEvents::Readable, [weak](WatchEvents) {
        auto self = weak.lock();
        if (!self || self->isCancelled()) return;
        Task handler = std::move(self->handler_);
        self->cancel();
        if (handler) handler();
    });
    return source;
}

ProcessExitSource::~ProcessExitSource() { cancel(); }

void ProcessExitSource::cancel() {
    watch_.cancel();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    handler_ = nullptr;
}

}  // namespace vorn
