// The exit of another process as an event of the main run loop (a pidfd
// watched by RunLoop::watch): the handler runs once, on the main thread.
//
//   auto watch = ProcessExitSource::make(daemonPID, [weak] { ... });   // ESRCH: no such process
//   watch->cancel();                                                   // never runs after this
//
// Destroying the source cancels it. Only a positive process id is taken.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <sys/types.h>

#include <memory>

namespace vorn {

class ProcessExitSource : public std::enable_shared_from_this<ProcessExitSource> {
public:
    static Expected<std::shared_ptr<ProcessExitSource>> make(pid_t pid, Task handler);
    ~ProcessExitSource();
    void cancel();
    bool isCancelled() const { return fd_ < 0; }
    pid_t processIdentifier() const { return pid_; }

    ProcessExitSource(pid_t pid, int fd, Task handler) : pid_(pid), fd_(fd), handler_(std::move(handler)) {}  // use make()

private:
    pid_t pid_;
    int fd_;
    Task handler_;
    WatchHandle watch_;
};

}  // namespace vorn
