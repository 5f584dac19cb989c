#include "PUPSignalSource.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

void PUPSignalSource::blockSignal(int signalNumber) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

vorn::Expected<std::unique_ptr<PUPSignalSource>> PUPSignalSource::make(int signalNumber, std::function<void()> handler) {
    blockSignal(signalNumber);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return std::unexpected(vorn::posixError(errno));
    return std::make_unique<PUPSignalSource>(signalNumber, fd, std::move(handler));
}

PUPSignalSource::PUPSignalSource(int signalNumber, int fd, std::function<void()> handler)
    : signalNumber_(signalNumber), fd_(fd), handler_(std::move(handler)) {
    watch_ = vorn::RunLoop::main().watch(fd_, vorn::WatchEvents::Readable, [this](vorn::WatchEvents) { readable(); });
}

PUPSignalSource::~PUPSignalSource() {
    watch_.cancel();
    ::close(fd_);
}

void PUPSignalSource::readable() {
    signalfd_siginfo info;
    bool received = false;
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info))
        if (int(info.ssi_signo) == signalNumber_) received = true;
    if (received && handler_) handler_();
}
