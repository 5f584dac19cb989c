#include "Foundation/SignalSource.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vorn {

namespace {

sigset_t setOf(const std::vector<int>& signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals) sigaddset(&set, s);
    return set;
}

}  // namespace

void SignalSource::blockSignals(const std::vector<int>& signals) {
    sigset_t set = setOf(signals);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Expected<std::unique_ptr<SignalSource>> SignalSource::make(std::vector<int> signals, Handler handler) {
    blockSignals(signals);
    sigset_t set = setOf(signals);
    int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return makeUnexpected(posixError(errno));
    return std::make_unique<SignalSource>(fd, std::move(handler));
}

SignalSource::SignalSource(int fd, Handler handler) : fd_(fd), handler_(std::move(handler)) {
    watch_ = RunLoop::main().watch(fd_, WatchEvents::Readable, [this](WatchEvents) { readable(); });
}

SignalSource::~SignalSource() {
    watch_.cancel();
    ::close(fd_);
}

void SignalSource::readable() {
    std::vector<int> received;
    signalfd_siginfo info;
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info)) received.push_back(int(info.ssi_signo));
    if (received.empty() || !handler_) return;
    // The handler may destroy this source: nothing here touches it afterwards.
    Handler handler = handler_;
    for (int signal : received) handler(signal);
}

}  // namespace vorn
