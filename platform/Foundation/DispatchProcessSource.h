// A process-exit source: runs its handler on the main run loop once the
// process it watches has ended. It holds a pidfd of that process, opened when
// the source is made, so a pid that the system hands to a new process later
// can neither fire the source nor keep it waiting.
//
//   auto source = DispatchProcessSource::make(pid);       // an error: no such process, or pid <= 0
//   if (!source) { log.error("%@", source.error()); return; }
//   (*source)->setEventHandler([weak] { if (auto self = weak.lock()) self->daemonDidExit(); });
//   (*source)->resume();                                   // made suspended
//   (*source)->cancel();                                   // the handler never runs afterwards
//
// A process that has already ended (a zombie not yet reaped) fires at once
// on resume. The handler runs at most once; it may cancel or release its own
// source. Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <sys/types.h>

#include <memory>

namespace vorn {

class DispatchProcessSource : public std::enable_shared_from_this<DispatchProcessSource> {
public:
    static Expected<std::shared_ptr<DispatchProcessSource>> make(pid_t pid);
    ~DispatchProcessSource();
    DispatchProcessSource(const DispatchProcessSource&) = delete;
    DispatchProcessSource& operator=(const DispatchProcessSource&) = delete;

    void setEventHandler(Task handler);
    void resume();
    void cancel();  // idempotent; closes the pidfd
    bool isCancelled() const { return fd_ < 0; }
    pid_t processIdentifier() const { return pid_; }

    DispatchProcessSource(pid_t pid, int pidfd);  // use make()

private:
    void exited();

    pid_t pid_;
    int fd_;
    Task handler_;
    WatchHandle watch_;
    bool resumed_ = false;
};

}  // namespace vorn
