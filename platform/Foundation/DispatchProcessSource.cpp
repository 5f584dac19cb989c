#include "Foundation/DispatchProcessSource.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

namespace vorn {

Expected<std::shared_ptr<DispatchProcessSource>> DispatchProcessSource::make(pid_t pid) {
    // 0 and negative ids name process groups for kill(); they never name one process here.
    if (pid <= 0) return makeUnexpected(posixError(ESRCH));
    int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return makeUnexpected(posixError(errno));
    return std::make_shared<DispatchProcessSource>(pid, fd);
}

DispatchProcessSource::DispatchProcessSource(pid_t pid, int pidfd) : pid_(pid), fd_(pidfd) {}

DispatchProcessSource::~DispatchProcessSource() { cancel(); }

void DispatchProcessSource::setEventHandler(Task handler) { handler_ = std::move(handler); }

void DispatchProcessSource::resume() {
    if (resumed_ || isCancelled()) return;
    resumed_ = true;
    // A pidfd turns readable when the process has ended, and stays so.
    std::weak_ptr<DispatchProcessSource> weak = weak_from_this();
    watch_ = RunLoop::main().watch(fd_, WatchEvents::Readable, [weak](WatchEvents) {
        if (auto self = weak.lock()) self->exited();
    });
}

void DispatchProcessSource::cancel() {
    watch_.cancel();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    handler_ = nullptr;
}

void DispatchProcessSource::exited() {
    if (isCancelled()) return;
    Task handler = std::move(handler_);
    cancel();  // once: the descriptor would stay readable
    auto keep = shared_from_this();
    if (handler) handler();
}

}  // namespace vorn
